// The runtime's own state, shared by its files; handlers never include this.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <vector>

#include "system/description.h"
#include "system/handles.h"
#include "system/image_decode.h"
#include "system/runtime.h"

namespace tarvik {
namespace rt {

struct ControlInstance {
  const ControlDescription* desc = nullptr;
  HWND hwnd = nullptr;
  int id = 0;
  int timerInterval = 0;
  int changeSuppress = 0;  // > 0 while the program itself writes an edit box
  UniqueCursor pointer;  // shown while the mouse is over the control
  GdiObject<HFONT> font;  // the description's own font; empty: the runtime's default
  WNDPROC previousProc = nullptr;
};

struct WindowInstance {
  WindowId id{};
  const WindowDescription* desc = nullptr;
  HWND hwnd = nullptr;
  bool eventsOn = false;
  RECT lastRect{};  // the outer rectangle the moved and resized events last saw
  std::vector<std::unique_ptr<ControlInstance>> controls;
  UniqueIcon bigIcon, smallIcon;
  GdiObject<HBRUSH> background;
  // Windows this (modal) window disabled, with the enabled state each had before.
  std::vector<std::pair<HWND, bool>> disabled;
  // Menu command IDs of the last pop-up menu, bound to handler names.
  std::map<UINT, Text> menuCommands;
};

struct State {
  bool started = false;
  WindowDescription descriptions[kWindowCount];
  bool described[kWindowCount] = {};
  std::map<Text, Handler> handlers;
  std::unique_ptr<WindowInstance> windows[kWindowCount];  // the open ones
  std::vector<void (*)()> exitRoutines;
  bool exitRan = false;
  HFONT defaultFont = nullptr;  // stock, not owned
};

State& Runtime();

// The font the control shows its text in.
inline HFONT FontOf(const ControlInstance& c) { return c.font.get() ? c.font.get() : Runtime().defaultFont; }

// The open window of that id, nullptr when closed.
WindowInstance* Instance(WindowId id);
// The window instance owning a top-level HWND of ours, nullptr for any other.
WindowInstance* InstanceOf(HWND hwnd);
ControlInstance* FindControl(WindowInstance& w, const Text& name);
// The control instance of one of our control windows, nullptr for any other window.
ControlInstance* ControlOf(HWND hwnd);
// The control instance, or the fatal runtime error when the window is closed or has no
// control of that name.
ControlInstance& RequireControl(const Ctl& control);

// Calls the handler of that name, if one is bound to it.
void CallHandler(const Text& name, const EventArgs& args = EventArgs());
// Calls the handler bound to an event of a window or control, if any.
void Raise(const EventBindings& events, Event event, const EventArgs& args = EventArgs());

// Messages every loop of ours filters first (Esc closes, Tab moves the focus). True
// when the message was consumed.
bool PreTranslate(MSG& msg);
void DispatchOne(MSG& msg);

// Makes every failed allocation the fatal runtime error and sets memory aside for its box.
void InstallAllocationFailureHandler();
// Gives back the memory set aside, just before the fatal error box is made.
void ReleaseMemoryReserve();

// Registers one of the runtime's window classes of this module.
void RegisterRuntimeClass(const char* name, WNDPROC procedure, LPCSTR cursor);
// Control window classes of the runtime (picture box, transparent label).
void RegisterControlClasses();
extern const char kPictureClass[];
extern const char kHintClass[];
void SetPictureBytes(HWND picture, const ByteSet& bytes, PictureFit fit);

}  // namespace rt
}  // namespace tarvik
