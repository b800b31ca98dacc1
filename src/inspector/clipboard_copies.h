// The handle menu's copies: one cell of the selected row of the window list, as the list
// shows it, on the clipboard as text.
#pragma once

#include "system/runtime.h"

namespace tarvik {

// Puts the cell of the selected row (empty text when no row is selected) on the
// clipboard; a clipboard that cannot be opened stays as it was.
void CopySelectedCell(int column);

void OnHandleMenuCopyHandle(const EventArgs&);
void OnHandleMenuCopyClassName(const EventArgs&);
void OnHandleMenuCopyTitle(const EventArgs&);
void OnHandleMenuCopyProcessName(const EventArgs&);
void OnHandleMenuCopyProcessId(const EventArgs&);
void OnHandleMenuCopyPath(const EventArgs&);
void OnHandleMenuCopySize(const EventArgs&);

}  // namespace tarvik
