#include "inspector/window_operations.h"

#include "inspector/main_window.h"
#include "inspector/probe.h"
#include "inspector/window_list.h"
#include "inspector/window_queries.h"
#include "system/access_rights.h"
#include "system/waits.h"
#include "system/handles.h"

namespace tarvik {

namespace {

// SetWindowPos ignores the four zeros passed for position and size under these flags. Without them
// a change of Z order would also move the window to 0, 0 and shrink it.
constexpr UINT kNoSizeNoMove = SWP_NOSIZE | SWP_NOMOVE;

void ShowOrHideSelected(int showCommand) {
  HWND h = SelectedWindowHandle();
  SetWindowShowState(h, showCommand);
  // Read at once: the window's thread may not have handled the request yet.
  const char* state = IsWindowShown(h) == 1 ? WindowListRow::kShown : WindowListRow::kHidden;
  ListViewSetItemText(mainwin::WindowList, SelectedWindowRow(), WindowListRow::kState, state);
}

}  // namespace

int SelectedWindowRow() { return ListViewSelectedIndex(mainwin::WindowList); }

HWND SelectedWindowHandle() { return WindowOfRow(SelectedWindowRow()); }

void OnWindowListRightClicked(const EventArgs&) { PopupMenu(WindowId::Main, "句柄菜单"); }

void OnHandleMenuHideWindow(const EventArgs&) { ShowOrHideSelected(SW_HIDE); }

void OnHandleMenuShowWindow(const EventArgs&) { ShowOrHideSelected(SW_SHOWNORMAL); }

void OnHandleMenuCloseWindow(const EventArgs&) {
  // The handle must be read before the rows are deleted, since it comes from the selected one.
  // WM_CLOSE is only posted, so the rebuilt list can still hold a window that has not closed yet.
  PostCloseMessage(SelectedWindowHandle());
  ListViewDeleteAllItems(mainwin::WindowList);
  // This fill clears the list and must come first; the next one only appends.
  FillWindowListWithParents();
  FillWindowListWithRootChildren();
}

void OnHandleMenuMarkWindow(const EventArgs&) { DrawWindowFrame(SelectedWindowHandle(), 5, {}, false); }

void OnHandleMenuActivateWindow(const EventArgs&) { ActivateWindowByAttach(SelectedWindowHandle()); }

void OnHandleMenuMinimizeWindow(const EventArgs&) { MinimizeWindow(SelectedWindowHandle()); }

void OnHandleMenuMaximizeWindow(const EventArgs&) { MaximizeWindow(SelectedWindowHandle()); }

void OnHandleMenuRestoreWindow(const EventArgs&) {
  // Only 0 is reported. An unfinished call gives kResultUnknown, -1, and shows no message.
  if (RestoreMinimizedWindow(SelectedWindowHandle()) == 0) ShowMessageBox("窗口还原失败");
}

void OnHandleMenuFlashWindow(const EventArgs&) { FlashWindowOnce(SelectedWindowHandle(), true); }

void OnHandleMenuStopFlashing(const EventArgs&) { FlashWindowOnce(SelectedWindowHandle(), false); }

void OnHandleMenuSetTopmost(const EventArgs&) { SetWindowTopmost(SelectedWindowHandle(), true); }

void OnHandleMenuCancelTopmost(const EventArgs&) { SetWindowTopmost(SelectedWindowHandle(), false); }

void OnHandleMenuLockWindow(const EventArgs&) { SetWindowLocked(SelectedWindowHandle(), true); }

void OnHandleMenuUnlockWindow(const EventArgs&) { SetWindowLocked(SelectedWindowHandle(), false); }

void OnHandleMenuForceShow(const EventArgs&) { ForceShowWindow(SelectedWindowHandle(), true); }

void OnHandleMenuCancelForceShow(const EventArgs&) { ForceShowWindow(SelectedWindowHandle(), false); }

void OnHandleMenuSetFocus(const EventArgs&) {
  if (BringToForeground(SelectedWindowHandle()) == 0) ShowMessageBox("置焦点失败");
}

void OnHandleMenuRoundCorners(const EventArgs&) { SetRoundedWindowRegion(SelectedWindowHandle(), 50, 50); }

void OnHandleMenuRemoveRoundCorners(const EventArgs&) { SetRoundedWindowRegion(SelectedWindowHandle(), 0, 0); }

void OnHandleMenuSuspendWindow(const EventArgs&) {
  if (SuspendOrResumeWindowThread(SelectedWindowHandle(), true) == -1) ShowMessageBox("挂起失败");
}

void OnHandleMenuResumeWindow(const EventArgs&) { SuspendOrResumeWindowThread(SelectedWindowHandle(), false); }

bool NamesOneWindow(HWND window) {
  switch (FromHwnd(window)) {
    case 0:
    case 1:       // HWND_BOTTOM
    case 0xFFFF:  // HWND_BROADCAST
    case -1:      // HWND_TOPMOST, which Wine also takes for every top-level window
    case -2:      // HWND_NOTOPMOST
    case -3:      // HWND_MESSAGE
      return false;
    default:
      return IsWindowHandleValid(window);
  }
}

bool IsOwnWindow(HWND window) {
  return ProcessIdOfWindow(window) == static_cast<std::int32_t>(GetCurrentProcessId());
}

BOOL SetWindowLocked(HWND window, bool lock) {
  // Only locking is refused for our own windows; unlocking one stays possible.
  if (!NamesOneWindow(window) || (lock && IsOwnWindow(window))) return FALSE;
  // EnableWindow tells whether the window was disabled before, not whether the call worked:
  // locking an enabled window gives 0, locking it again gives non-zero.
  return static_cast<BOOL>(
      RunForWindow(window, [window, lock]() -> LONG_PTR { return EnableWindow(window, lock ? FALSE : TRUE); })
          .value);
}

BOOL SetWindowShowState(HWND window, int showCommand) {
  if (!NamesOneWindow(window)) return FALSE;
  // ShowWindowAsync does not wait for the window's thread, so no bounded call is needed.
  return ShowWindowAsync(window, showCommand);
}

void ForceShowWindow(HWND window, Optional<bool> topmost) {
  if (!NamesOneWindow(window)) return;
  // False or omitted still restores the window and asks for the foreground; it only takes the
  // window out of the topmost group.
  const HWND after = topmost.value_or(false) ? HWND_TOPMOST : HWND_NOTOPMOST;
  // The lambda holds copies because the wait can end at its bound with the call still unfinished;
  // references into this stack frame would then dangle.
  RunForWindow(window, [window, after]() -> LONG_PTR {
    ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
    return SetWindowPos(window, after, 0, 0, 0, 0, kNoSizeNoMove);
  });
}

void MaximizeWindow(HWND window, Optional<bool> byMove) {
  BringToForeground(window);
  if (byMove.value_or(false)) {
    const int height = GetSystemMetrics(SM_CYMAXIMIZED);
    const int width = GetSystemMetrics(SM_CXMAXIMIZED);
    // The arguments run top, left, height, width, so height comes before width, the reverse of
    // MoveWindow.
    MoveWindowKeepingOmitted(window, -2, -2, height, width);
  } else {
    // Posted as the system menu's own command, so the window maximizes itself when its thread
    // takes the message.
    PostWindowMessage(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  }
}

// The foreground change is queued to the window's thread: nothing here waits for it.
BOOL BringToForeground(HWND window) {
  if (!NamesOneWindow(window)) return FALSE;
  // The system may refuse a foreground change, for instance when another program holds the
  // foreground, so 0 does not mean that the handle was bad.
  return SetForegroundWindow(window);
}

BOOL MoveWindowKeepingOmitted(HWND window, Optional<int> top, Optional<int> left, Optional<int> height,
                              Optional<int> width) {
  if (!NamesOneWindow(window)) return FALSE;
  return static_cast<BOOL>(RunForWindow(window, [window, top, left, height, width]() -> LONG_PTR {
                             RECT rc{0, 0, 0, 0};
                             if (!GetWindowRect(window, &rc)) rc = RECT{0, 0, 0, 0};
                             // An omitted value falls back to the current rectangle: with left 100
                             // and right 500, an omitted width becomes 400. A given 0 is a value
                             // and is used as it stands.
                             const int x = left ? *left : rc.left;
                             const int y = top ? *top : rc.top;
                             const int w = width ? *width : rc.right - rc.left;
                             const int h = height ? *height : rc.bottom - rc.top;
                             return MoveWindow(window, x, y, w, h, TRUE);
                           }).value);
}

BOOL PostWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!NamesOneWindow(window)) return FALSE;
  // Non-zero says only that the message was queued, not that the window acted on it.
  return PostMessageA(window, message, wParam, lParam);
}

void PostCloseMessage(HWND window) { PostWindowMessage(window, WM_CLOSE, 0, 0); }

// The input states are joined on the thread that runs the call, so ours is never tied to
// a thread that may stop answering.
HWND ActivateWindowByAttach(HWND window) {
  if (!NamesOneWindow(window)) return nullptr;
  return reinterpret_cast<HWND>(RunForWindow(window, [window]() -> LONG_PTR {
                                  const DWORD own = GetCurrentThreadId();
                                  const DWORD target = GetWindowThreadProcessId(window, nullptr);
                                  // SetActiveWindow works only on windows attached to the calling
                                  // thread's message queue, so the two threads share input state
                                  // for that one call and are parted straight after.
                                  AttachThreadInput(target, own, TRUE);
                                  HWND previous = SetActiveWindow(window);
                                  AttachThreadInput(target, own, FALSE);
                                  return reinterpret_cast<LONG_PTR>(previous);
                                }).value);
}

void SetWindowTopmost(HWND window, Optional<bool> topmost) {
  if (!NamesOneWindow(window)) return;
  const bool on = topmost.value_or(false);
  RunForWindow(window, [window, on]() -> LONG_PTR {
    // Only setting topmost asks for the foreground; cancelling it does not.
    if (on) SetForegroundWindow(window);
    return SetWindowPos(window, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, kNoSizeNoMove);
  });
}

BOOL GetClientSize(HWND window, int& width, int& height) {
  RECT rc{0, 0, 0, 0};
  const BOOL ok = GetClientRect(window, &rc);
  if (!ok) rc = RECT{0, 0, 0, 0};
  // A client rectangle starts at 0, 0, so right and bottom are the width and height themselves.
  // After a failure both are 0, and the caller never sees uninitialized values.
  width = rc.right;
  height = rc.bottom;
  return ok;
}

void SetRoundedWindowRegion(HWND window, Optional<int> ellipseWidth, Optional<int> ellipseHeight) {
  if (!NamesOneWindow(window)) return;
  // Only an omitted argument becomes 50. The item that removes the rounding passes 0 and 0, which
  // are kept and give a rectangular region with square corners.
  const int ew = ellipseWidth ? *ellipseWidth : 50;
  const int eh = ellipseHeight ? *ellipseHeight : 50;
  RunForWindow(window, [window, ew, eh]() -> LONG_PTR {
    int width = 0;
    int height = 0;
    GetClientSize(window, width, height);
    HRGN region = CreateRoundRectRgn(0, 0, width, height, ew, eh);
    // No region at all would take the window's region away instead of shaping it.
    if (!region) return FALSE;
    // Once set, the region belongs to the system.
    const BOOL set = SetWindowRgn(window, region, TRUE) != 0;
    // A region the system did not accept still belongs to us and would leak; deleting an accepted
    // one would destroy an object the system owns.
    if (!set) DeleteObject(region);
    return set;
  });
}

BOOL RestoreMinimizedWindow(HWND window) {
  if (!NamesOneWindow(window)) return FALSE;
  const BoundedResult r = RunForWindow(window, [window]() -> LONG_PTR { return OpenIcon(window); });
  // Tested before the value, which means nothing while the call is unfinished.
  if (r.state == BoundedState::kUnfinished) return kResultUnknown;
  return static_cast<BOOL>(r.value);
}

// One call changes the caption once and starts no timer, so repeated flashing takes repeated
// calls. False puts the caption back to its original state. The result is non-zero if the window
// was active before the call.
BOOL FlashWindowOnce(HWND window, bool invert) {
  if (!NamesOneWindow(window)) return FALSE;
  return static_cast<BOOL>(
      RunForWindow(window, [window, invert]() -> LONG_PTR { return FlashWindow(window, invert ? TRUE : FALSE); })
          .value);
}

std::int32_t SuspendOrResumeWindowThread(HWND window, Optional<bool> suspend) {
  if (!NamesOneWindow(window)) return -1;
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  // The window can be destroyed between the check above and this query, which then gives thread 0.
  if (thread == 0) return -1;
  const bool pause = suspend.value_or(true);
  if (pause && IsOwnWindow(window)) return -1;
  // Closing this handle on return does not undo a suspension: the count belongs to the thread.
  UniqueHandle handle(OpenThread(kThreadAllAccess, FALSE, thread));
  if (!handle) return 0;
  // Both calls return the count before the change, and their failure value, all bits set, becomes
  // -1 through the cast. Suspending a running thread twice returns 0, then 1, and it takes two
  // resumes, returning 2 and then 1, before it runs again.
  return static_cast<std::int32_t>(pause ? SuspendThread(handle.get()) : ResumeThread(handle.get()));
}

bool MinimizeWindow(HWND window) {
  if (!NamesOneWindow(window)) return false;
  // The Win32 CloseWindow minimizes a window and does not destroy it; closing is done with
  // WM_CLOSE in PostCloseMessage.
  return RunForWindow(window, [window]() -> LONG_PTR { return ::CloseWindow(window); }).value != 0;
}

}  // namespace tarvik
