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

// The routines behind the items. Those whose calls wait for the window's thread leave
// a window alone (and fail) when the runtime's WindowAnswers says no: a hung or
// suspended thread would otherwise stop this program until it runs again.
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
BOOL RestoreMinimizedWindow(HWND window);
BOOL FlashWindowOnce(HWND window, bool invert);
// The thread's suspend count before the call; -1 when the handle names no window, the
// call failed, or the thread is this program's own user-interface thread (which nobody
// would be left to resume); 0 when the thread cannot be opened.
std::int32_t SuspendOrResumeWindowThread(HWND window, Optional<bool> suspend = {});
bool MinimizeWindow(HWND window);

}  // namespace tarvik
