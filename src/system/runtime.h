// The windowing runtime: builds the program's six windows and their controls from the
// descriptions stored in res/, runs the message loop and delivers events to the handlers
// bound by name in those descriptions. Handlers reach controls only through this header.
#pragma once

#include <windows.h>

#include <cstdint>

#include "common/text.h"
#include "system/version_info.h"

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
// the exit routines. The box is made without allocating, so that it also tells of an
// allocation that failed because no memory was left.
[[noreturn]] void FatalRuntimeError(int code, const char* message);
[[noreturn]] void FatalRuntimeError(int code, const Text& message);

// From RuntimeStartup on, an allocation that fails anywhere in the program is the fatal
// runtime error "内存不足" (never an uncaught exception). Within the scope of one of these,
// a failed allocation on this thread throws std::bad_alloc instead, for code that tries a
// large allocation on purpose and goes on without it. The nothrow forms of new give
// nullptr, as always.
class FallibleAllocations {
 public:
  FallibleAllocations();
  ~FallibleAllocations();
  FallibleAllocations(const FallibleAllocations&) = delete;
  FallibleAllocations& operator=(const FallibleAllocations&) = delete;
};

// ---- windows ----

// Opens a window from its description: its controls with events off, then its created,
// moved and resized events, then it is shown. An open window is only restored or
// activated. Returns false when it cannot be made. Modal returns after the window has
// closed, the program's other windows disabled meanwhile.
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
// Lays the control out to its window's outer size: 16 pixels narrower and heightMargin
// pixels lower, its position kept.
void FitControlToWindow(const Ctl& control, int heightMargin = 38);
// Timer: an interval above 0 starts it, 0 stops it, the same value changes nothing.
int GetTimerInterval(const Ctl& timer);
void SetTimerInterval(const Ctl& timer, int milliseconds);
int GetSliderPosition(const Ctl& slider);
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
// Appends a row whose caption is its number from 1 (the rows before it, plus 1); returns
// its index, -1 when it cannot be added.
int ListViewAppendNumberedRow(const Ctl& list);

// Keeps a list from being drawn while rows go out and in: a list view that redraws after
// every row spends most of a long fill on it. The list is drawn anew when this goes, if
// it is still there (handlers that run during a fill may close its window).
class ListRedrawOff {
 public:
  explicit ListRedrawOff(const Ctl& list);
  ~ListRedrawOff();
  ListRedrawOff(const ListRedrawOff&) = delete;
  ListRedrawOff& operator=(const ListRedrawOff&) = delete;

 private:
  HWND list_;
};

// ---- menus, messages, events ----

// Pops up one of the window's stored menus (by caption) at the cursor + (3, 3); the
// chosen item's handler runs after the menu has closed.
void PopupMenu(WindowId window, const Text& menuCaption);
// Dispatches waiting messages until the queue is empty or the next is the quit message.
void DoEvents();
// "信息：", OK only, no icon, no owner, task-modal.
void ShowMessageBox(const Text& message);

// ---- window facts of any process ----

// The full text of any window, asked for with WM_GETTEXT in growing buffers, so that a
// window costs what its text really holds, whatever length it claims. Empty when the
// handle is no window or its thread does not answer in time (system/waits.h: one
// answer's bound, and within a job the job's).
Text GetWindowTitle(HWND window);
// The same for a caller that has just asked for the window's thread (the result of
// GetWindowThreadProcessId, 0 for no window): one query of the system less per window.
Text GetWindowTitle(HWND window, DWORD thread);
Text GetWindowClassName(HWND window);
// The window under the mouse cursor, preferring the smallest visible sibling that
// contains the point; 0 when there is none. While the cursor and the window at it stay,
// the siblings are looked at again only every 200 ms.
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

// ReadFileVersionInfo and its record: system/version_info.h, included above.

// The value of an environment variable, empty when unset.
Text GetEnvironmentText(const Text& name);

// ---- stored resources ----

// The bytes of a resource of the program (RCDATA by name), empty when missing.
ByteSet LoadResourceBytes(const char* name);

}  // namespace tarvik
