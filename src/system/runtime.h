// The windowing runtime: builds the program's six windows and their controls from the
// descriptions stored in res/, runs the message loop and delivers events to the handlers
// bound by name in those descriptions. Handlers reach controls only through this header.
#pragma once

#include <windows.h>

#include <cstdint>

#include "common/text.h"

namespace tarvik {

enum class WindowId {
  Main,
  Transparency,
  Snapshot,
  ProcessManager,
  ModuleList,
  ThreadList,
};
constexpr int kWindowCount = 6;

// A control of one of the program's windows, addressed by its stored name.
struct Ctl {
  WindowId window;
  const char* name;
};

// What an event hands its handler. Mouse events fill x, y (client coordinates of the
// control) and keys (the MK_ flags); the others leave them 0.
struct EventArgs {
  int x = 0;
  int y = 0;
  int keys = 0;
};
using Handler = void (*)(const EventArgs&);

struct HandlerBinding {
  const char* name;
  Handler handler;
};

// ---- start-up and shutdown ----

// Initialises the runtime (common controls, OLE, the stored descriptions) and binds the
// handler names of the descriptions to the given handlers. Names without a handler
// raise nothing. May be called again (tests) with further bindings.
void RuntimeStartup(const HandlerBinding* bindings, int count);
// Replaces a window's description (UTF-8 text as in res/*.win) while it is closed. The
// stored descriptions are read this way at start-up.
bool DefineWindow(WindowId window, const std::string& utf8, std::string& error);
void RegisterExitRoutine(void (*routine)());
// Creates and shows the start-up window; a failure is the fatal error "载入启动窗口失败".
void LoadStartupWindow(WindowId window);
// Runs the message loop until the program has no window left.
void RunMessageLoop();
// Runs every registered exit routine once, in registration order.
void RunExitRoutines();

// Shows the fatal runtime error box and ends the process with exit code -1, skipping
// the exit routines.
[[noreturn]] void FatalRuntimeError(int code, const Text& message);

// ---- windows ----

// Opens a window from its description (see the runtime's notes in runtime.cpp). Returns
// false when it cannot be made. Modal returns after the window has closed.
bool LoadWindow(WindowId window, Optional<WindowId> owner, bool modal);
// Destroys the window when it is open.
void UnloadWindow(WindowId window);
bool IsWindowOpen(WindowId window);
HWND WindowHandle(WindowId window);  // 0 when not open
int GetWindowWidth(WindowId window);   // outer size
int GetWindowHeight(WindowId window);

// ---- controls ----

HWND ControlHandle(const Ctl& control);  // fatal error when the control does not exist
inline HWND GetUnitHwnd(const Ctl& control) { return ControlHandle(control); }
Text GetControlText(const Ctl& control);
// Writing an edit box raises its content-changed event once, inside the write, whether
// or not the text changed.
void SetControlText(const Ctl& control, const Text& text);
// An empty byte set removes the picture. BMP, PNG, ICO and CUR bytes are understood.
void SetControlPicture(const Ctl& control, const ByteSet& picture);
// The cursor shown while the mouse is over the control; CUR (or ICO) bytes, empty for
// the default arrow.
void SetControlMousePointer(const Ctl& control, const ByteSet& cursor);
bool IsControlVisible(const Ctl& control);
void SetControlVisible(const Ctl& control, bool visible);
int GetControlWidth(const Ctl& control);
int GetControlHeight(const Ctl& control);
void SetControlWidth(const Ctl& control, int width);
void SetControlHeight(const Ctl& control, int height);
// Timer: an interval above 0 starts it, 0 stops it, the same value changes nothing.
int GetTimerInterval(const Ctl& timer);
void SetTimerInterval(const Ctl& timer, int milliseconds);
int GetSliderPosition(const Ctl& slider);
void SetSliderPosition(const Ctl& slider, int position);
// Gives the control's window the keyboard focus.
void FocusControl(const Ctl& control);
// Mouse capture (the probe's drag): SetCapture, returning the previous capture window.
HWND CaptureMouse(HWND window);
void ReleaseMouseCapture();

// ---- list views ----

void ListViewDeleteAllItems(const Ctl& list);
int ListViewInsertItem(const Ctl& list, const Text& caption);
int ListViewItemCount(const Ctl& list);
Text ListViewGetItemText(const Ctl& list, int row, Optional<int> column = {});
void ListViewSetItemText(const Ctl& list, int row, int column, const Text& text);
// The first selected row, -1 when none.
int ListViewSelectedIndex(const Ctl& list);
void ListViewSelectRow(const Ctl& list, int row);  // -1 clears the selection

// ---- menus, messages, events ----

// Pops up one of the window's stored menus (by caption) at the cursor + (3, 3); the
// chosen item's handler runs after the menu has closed.
void PopupMenu(WindowId window, const Text& menuCaption);
// Dispatches waiting messages until the queue is empty or the next is the quit message.
void DoEvents();
// "信息：", OK only, no icon, no owner, task-modal.
void ShowMessageBox(const Text& message);

// ---- window facts of any process ----

// The text of any window via WM_GETTEXTLENGTH / WM_GETTEXT. A window whose thread does
// not answer within kWindowAnswerTimeoutMs gives empty text rather than freezing us.
constexpr unsigned kWindowAnswerTimeoutMs = 250;
Text GetWindowTitle(HWND window);
// True when the window's thread answers a plain message within timeoutMs (our own
// thread always does); false for a handle that is no window. Calls that have another
// thread's window draw or act and wait for it without limit ask this first.
bool WindowAnswers(HWND window, unsigned timeoutMs = kWindowAnswerTimeoutMs);
Text GetWindowClassName(HWND window);
// The window under the mouse cursor, preferring the smallest visible sibling that
// contains the point; 0 when there is none.
HWND WindowUnderCursor();

// ---- clipboard, files, shell ----

bool SetClipboardText(const Text& text);

// Replaces the file at path by one holding the bytes. Whatever stands under the name is
// removed first (a link itself, never what it leads to) and the file is then made anew
// without following a link, so the bytes land only in a file made by this call. False
// when it cannot be made or written; a partly written file is removed.
bool WriteBytesToFile(const Text& path, const ByteSet& bytes);
// Removes the file (or the link) at path; false when nothing was removed.
bool DeleteFileByPath(const Text& path);

struct FileVersionInfo {
  Text texts[11];  // FileVersion .. ProductVersion, language, Comments (1-based in use)
  Text& operator[](int oneBased) { return texts[oneBased - 1]; }
  const Text& operator[](int oneBased) const { return texts[oneBased - 1]; }
};
bool ReadFileVersionInfo(const Text& filePath, FileVersionInfo& info);

// The value of an environment variable, empty when unset.
Text GetEnvironmentText(const Text& name);

// ---- stored resources ----

// The bytes of a resource of the program (RCDATA by name), empty when missing.
ByteSet LoadResourceBytes(const char* name);

}  // namespace tarvik
