/*
 * Each menu handler passes its own WindowListRow column to CopySelectedCell, which looks up the
 * selected row when called and puts that cell's text on the clipboard.
 */
#include "inspector/clipboard_copies.h"

#include "inspector/main_window.h"
#include "inspector/window_list.h"
#include "inspector/window_operations.h"

namespace tarvik {

void CopySelectedCell(int column) {
  SetClipboardText(ListViewGetItemText(mainwin::WindowList, SelectedWindowRow(), column));
}

// The handlers ignore their event arguments; the column constants go to the list view as column
// indexes, so they must match the order of the list's columns.
void OnHandleMenuCopyHandle(const EventArgs&) { CopySelectedCell(WindowListRow::kHandle); }
void OnHandleMenuCopyClassName(const EventArgs&) { CopySelectedCell(WindowListRow::kClassName); }
void OnHandleMenuCopyTitle(const EventArgs&) { CopySelectedCell(WindowListRow::kTitle); }
void OnHandleMenuCopyProcessName(const EventArgs&) { CopySelectedCell(WindowListRow::kProcessName); }
void OnHandleMenuCopyProcessId(const EventArgs&) { CopySelectedCell(WindowListRow::kProcessId); }
void OnHandleMenuCopyPath(const EventArgs&) { CopySelectedCell(WindowListRow::kProcessPath); }
void OnHandleMenuCopySize(const EventArgs&) { CopySelectedCell(WindowListRow::kSize); }

}  // namespace tarvik
