// The handle menu of the window list: operations on the window of the selected row,
// which may belong to any process.
#pragma once

#include <windows.h>

#include <cstdint>

#include "common/text.h"
#include "system/runtime.h"

namespace tarvik {

// The selected row of the window list, -1 when none.
int SelectedWindowRow();
// The handle in the selected row's handle cell; 0 when no row is selected.
HWND SelectedWindowHandle();

void OnWindowListRightClicked(const EventArgs&);

void OnHandleMenuHideWindow(const EventArgs&);
void OnHandleMenuShowWindow(const EventArgs&);
void OnHandleMenuCloseWindow(const EventArgs&);
void OnHandleMenuMarkWindow(const EventArgs&);
void OnHandleMenuActivateWindow(const EventArgs&);
void OnHandleMenuMinimizeWindow(const EventArgs&);
void OnHandleMenuMaximizeWindow(const EventArgs&);
void OnHandleMenuRestoreWindow(const EventArgs&);
void OnHandleMenuFlashWindow(const EventArgs&);
void OnHandleMenuStopFlashing(const EventArgs&);
void OnHandleMenuSetTopmost(const EventArgs&);
void OnHandleMenuCancelTopmost(const EventArgs&);
void OnHandleMenuLockWindow(const EventArgs&);
void OnHandleMenuUnlockWindow(const EventArgs&);
void OnHandleMenuForceShow(const EventArgs&);
void OnHandleMenuCancelForceShow(const EventArgs&);
void OnHandleMenuSetFocus(const EventArgs&);
void OnHandleMenuRoundCorners(const EventArgs&);
void OnHandleMenuRemoveRoundCorners(const EventArgs&);
void OnHandleMenuSuspendWindow(const EventArgs&);
void OnHandleMenuResumeWindow(const EventArgs&);

// True when the handle names one window that exists now. 0 and the handles the system
// takes for a group of windows or a place in the Z order never do (HWND_BROADCAST,
// HWND_TOPMOST, which is -1, HWND_NOTOPMOST, HWND_MESSAGE, HWND_BOTTOM): passed on, a
// call could act on every top-level window, this program's own included. Every
// operation on a row's window asks this first and leaves any other handle alone.
bool NamesOneWindow(HWND window);
// True for a window of this program.
bool IsOwnWindow(HWND window);

// The routines behind the items. Those whose calls wait for the window's thread run as
// bounded calls (system/waits.h): they are left undone when the thread does not
// answer, is still held up by an earlier call, or belongs to a program whose share of
// helpers is taken; the user-interface thread waits for them at most kBoundedCallMs
// whatever the thread does after answering.
// A result that the window's thread had not given when the bound passed: not known to
// have failed, so it is reported as no failure.
constexpr BOOL kResultUnknown = -1;
// A lock of a window of this program is refused (FALSE): nothing would be left to
// unlock it with.
BOOL SetWindowLocked(HWND window, bool lock);
BOOL SetWindowShowState(HWND window, int showCommand);
void ForceShowWindow(HWND window, Optional<bool> topmost = {});
void MaximizeWindow(HWND window, Optional<bool> byMove = {});
BOOL BringToForeground(HWND window);
BOOL MoveWindowKeepingOmitted(HWND window, Optional<int> top = {}, Optional<int> left = {},
                              Optional<int> height = {}, Optional<int> width = {});
BOOL PostWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostCloseMessage(HWND window);
HWND ActivateWindowByAttach(HWND window);
void SetWindowTopmost(HWND window, Optional<bool> topmost = {});
void SetRoundedWindowRegion(HWND window, Optional<int> ellipseWidth = {}, Optional<int> ellipseHeight = {});
BOOL GetClientSize(HWND window, int& width, int& height);
// OpenIcon's result (0 = failure, also when the window was left alone), or
// kResultUnknown.
BOOL RestoreMinimizedWindow(HWND window);
BOOL FlashWindowOnce(HWND window, bool invert);
// The thread's suspend count before the call; -1 when the handle names no window, the
// call failed, or a suspend is asked for a window of this program (its threads would
// have nobody left to resume them); 0 when the thread cannot be opened.
std::int32_t SuspendOrResumeWindowThread(HWND window, Optional<bool> suspend = {});
bool MinimizeWindow(HWND window);

}  // namespace tarvik
