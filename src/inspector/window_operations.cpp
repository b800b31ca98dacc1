#include "inspector/window_operations.h"

#include "inspector/main_window.h"
#include "inspector/probe.h"
#include "inspector/window_list.h"
#include "inspector/window_queries.h"
#include "system/handles.h"

namespace tarvik {

namespace {

constexpr UINT kNoSizeNoMove = SWP_NOSIZE | SWP_NOMOVE;
// THREAD_ALL_ACCESS as the headers give it for systems before Windows Vista.
constexpr DWORD kThreadAllAccess = 0x1F03FF;

void ShowOrHideSelected(int showCommand) {
  HWND h = SelectedWindowHandle();
  SetWindowShowState(h, showCommand);
  // Read at once: the window's thread may not have handled the request yet.
  const char* state = IsWindowShown(h) == 1 ? WindowListRow::kShown : WindowListRow::kHidden;
  ListViewSetItemText(mainwin::WindowList, SelectedWindowRow(), WindowListRow::kState, state);
}

}  // namespace

int SelectedWindowRow() { return ListViewSelectedIndex(mainwin::WindowList); }

HWND SelectedWindowHandle() {
  return HandleFromText(ListViewGetItemText(mainwin::WindowList, SelectedWindowRow(), WindowListRow::kHandle));
}

void OnWindowListRightClicked(const EventArgs&) { PopupMenu(WindowId::Main, "句柄菜单"); }

void OnHandleMenuHideWindow(const EventArgs&) { ShowOrHideSelected(SW_HIDE); }

void OnHandleMenuShowWindow(const EventArgs&) { ShowOrHideSelected(SW_SHOWNORMAL); }

void OnHandleMenuCloseWindow(const EventArgs&) {
  PostCloseMessage(SelectedWindowHandle());
  ListViewDeleteAllItems(mainwin::WindowList);
  FillWindowListWithParents();
  FillWindowListWithRootChildren();
}

void OnHandleMenuMarkWindow(const EventArgs&) { DrawWindowFrame(SelectedWindowHandle(), 5, {}, false); }

void OnHandleMenuActivateWindow(const EventArgs&) { ActivateWindowByAttach(SelectedWindowHandle()); }

void OnHandleMenuMinimizeWindow(const EventArgs&) { MinimizeWindow(SelectedWindowHandle()); }

void OnHandleMenuMaximizeWindow(const EventArgs&) { MaximizeWindow(SelectedWindowHandle()); }

void OnHandleMenuRestoreWindow(const EventArgs&) {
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

BOOL SetWindowLocked(HWND window, bool lock) {
  if (!WindowAnswers(window)) return FALSE;
  return EnableWindow(window, lock ? FALSE : TRUE);
}

BOOL SetWindowShowState(HWND window, int showCommand) { return ShowWindowAsync(window, showCommand); }

void ForceShowWindow(HWND window, Optional<bool> topmost) {
  if (!WindowAnswers(window)) return;
  ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
  SetWindowPos(window, topmost.value_or(false) ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, kNoSizeNoMove);
}

void MaximizeWindow(HWND window, Optional<bool> byMove) {
  BringToForeground(window);
  if (byMove.value_or(false)) {
    const int height = GetSystemMetrics(SM_CYMAXIMIZED);
    const int width = GetSystemMetrics(SM_CXMAXIMIZED);
    MoveWindowKeepingOmitted(window, -2, -2, height, width);
  } else {
    PostWindowMessage(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  }
}

BOOL BringToForeground(HWND window) { return SetForegroundWindow(window); }

BOOL MoveWindowKeepingOmitted(HWND window, Optional<int> top, Optional<int> left, Optional<int> height,
                              Optional<int> width) {
  if (!WindowAnswers(window)) return FALSE;
  RECT rc{0, 0, 0, 0};
  if (!GetWindowRect(window, &rc)) rc = RECT{0, 0, 0, 0};
  const int x = left ? *left : rc.left;
  const int y = top ? *top : rc.top;
  const int w = width ? *width : rc.right - rc.left;
  const int h = height ? *height : rc.bottom - rc.top;
  return MoveWindow(window, x, y, w, h, TRUE);
}

BOOL PostWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostMessageA(window, message, wParam, lParam);
}

void PostCloseMessage(HWND window) { PostWindowMessage(window, WM_CLOSE, 0, 0); }

HWND ActivateWindowByAttach(HWND window) {
  // The activation messages go to the window's thread and are waited for.
  if (!WindowAnswers(window)) return nullptr;
  const DWORD own = GetCurrentThreadId();
  const DWORD target = GetWindowThreadProcessId(window, nullptr);
  AttachThreadInput(target, own, TRUE);
  HWND previous = SetActiveWindow(window);
  AttachThreadInput(target, own, FALSE);
  return previous;
}

void SetWindowTopmost(HWND window, Optional<bool> topmost) {
  if (!WindowAnswers(window)) return;
  if (topmost.value_or(false)) {
    BringToForeground(window);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, kNoSizeNoMove);
  } else {
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, kNoSizeNoMove);
  }
}

BOOL GetClientSize(HWND window, int& width, int& height) {
  RECT rc{0, 0, 0, 0};
  const BOOL ok = GetClientRect(window, &rc);
  if (!ok) rc = RECT{0, 0, 0, 0};
  width = rc.right;
  height = rc.bottom;
  return ok;
}

void SetRoundedWindowRegion(HWND window, Optional<int> ellipseWidth, Optional<int> ellipseHeight) {
  if (!WindowAnswers(window)) return;
  const int ew = ellipseWidth ? *ellipseWidth : 50;
  const int eh = ellipseHeight ? *ellipseHeight : 50;
  int width = 0;
  int height = 0;
  GetClientSize(window, width, height);
  HRGN region = CreateRoundRectRgn(0, 0, width, height, ew, eh);
  // No region at all would take the window's region away instead of shaping it.
  if (!region) return;
  // Once set, the region belongs to the system.
  if (!SetWindowRgn(window, region, TRUE)) DeleteObject(region);
}

BOOL RestoreMinimizedWindow(HWND window) {
  if (!WindowAnswers(window)) return FALSE;
  return OpenIcon(window);
}

BOOL FlashWindowOnce(HWND window, bool invert) { return FlashWindow(window, invert ? TRUE : FALSE); }

std::int32_t SuspendOrResumeWindowThread(HWND window, Optional<bool> suspend) {
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  if (thread == 0) return -1;
  const bool pause = suspend.value_or(true);
  if (pause && thread == GetCurrentThreadId()) return -1;
  UniqueHandle handle(OpenThread(kThreadAllAccess, FALSE, thread));
  if (!handle) return 0;
  return static_cast<std::int32_t>(pause ? SuspendThread(handle.get()) : ResumeThread(handle.get()));
}

bool MinimizeWindow(HWND window) {
  if (!WindowAnswers(window)) return false;
  return ::CloseWindow(window) != 0;
}

}  // namespace tarvik
