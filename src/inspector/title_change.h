// A click on a row of the window list previews that row's window and puts its title in
// the title box; "修改标题" writes the box's text as that window's title.
#pragma once

#include <windows.h>

#include "common/text.h"
#include "system/runtime.h"

namespace tarvik {

void OnWindowListClicked(const EventArgs&);
void OnModifyTitleLabelPressed(const EventArgs&);
void OnModifyTitleIconPressed(const EventArgs&);

// Writes the title box's text as the title of the selected row's window, then re-reads
// every row's title; "修改失败" when the window refuses it. No row selected: nothing.
void SetSelectedWindowTitle();
// Non-zero when the window took the text. A window whose thread does not answer within
// kWindowAnswerTimeoutMs counts as refusing, so a hung program cannot stop this one.
BOOL SetWindowTitleText(HWND window, const Text& text);
// Re-reads the title cell of every row from its window.
void RefreshTitleColumn();

}  // namespace tarvik
