#include "inspector/title_change.h"

#include "inspector/globals.h"
#include "inspector/main_window.h"
#include "inspector/probe.h"
#include "inspector/snapshot.h"
#include "inspector/window_list.h"
#include "inspector/window_operations.h"
#include "system/waits.h"

namespace tarvik {

void OnWindowListClicked(const EventArgs&) {
  if (SelectedWindowRow() < 0) return;
  HWND h = SelectedWindowHandle();
  // The snapshot and the title ask the same program: their waits share one bound.
  WindowWaitJob job;
  const Inspection inspection;
  ByteSet snapshot = CaptureWindowSnapshot(h);
  if (inspection.Overtaken()) return;
  WindowSnapshotBmp = std::move(snapshot);
  SetControlPicture(mainwin::Preview, WindowSnapshotBmp);
  SetControlText(mainwin::TitleEdit, GetWindowTitle(h));
}

void OnModifyTitleLabelPressed(const EventArgs&) { SetSelectedWindowTitle(); }

void OnModifyTitleIconPressed(const EventArgs&) { SetSelectedWindowTitle(); }

void SetSelectedWindowTitle() {
  if (SelectedWindowRow() < 0) return;
  HWND h = SelectedWindowHandle();
  const Text text = GetControlText(mainwin::TitleEdit);
  if (SetWindowTitleText(h, text) == 0) {
    ShowMessageBox("修改失败");
    return;
  }
  RefreshTitleColumn();
  // Nothing is drawn after it: the marks alone show the new title as each window paints.
  MarkAllWindowsToRepaint();
}

BOOL SetWindowTitleText(HWND window, const Text& text) {
  // Only one real window: HWND_BROADCAST would retitle every top-level window.
  if (!NamesOneWindow(window)) return FALSE;
  // WM_SETTEXT as SetWindowTextA sends it, with a bounded wait for another thread.
  DWORD_PTR taken = 0;
  if (!SendBounded(window, GetWindowThreadProcessId(window, nullptr), WM_SETTEXT, 0,
                   reinterpret_cast<LPARAM>(text.c_str()), &taken))
    return FALSE;
  return taken != 0 ? TRUE : FALSE;
}

void RefreshTitleColumn() {
  WindowWaitJob job;
  const int rows = ListViewItemCount(mainwin::WindowList);
  for (int row = 0; row < rows; ++row) {
    HWND h = WindowOfRow(row);
    ListViewSetItemText(mainwin::WindowList, row, WindowListRow::kTitle, GetWindowTitle(h));
  }
}

}  // namespace tarvik
