// The inspected window: the window whose handle stands in the handle edit box. Every
// change of that box refreshes the inspected-window state, the preview picture and the
// window list: the window itself, its parents nearest first, then every descendant of
// its root owner.
#pragma once

#include <windows.h>

#include "common/text.h"
#include "system/runtime.h"

namespace tarvik {

// The columns of a row of the window list.
namespace WindowListRow {
constexpr int kNumber = 0;
constexpr int kHandle = 1;
constexpr int kRelation = 2;
constexpr int kClassName = 3;
constexpr int kTitle = 4;
constexpr int kProcessName = 5;
constexpr int kProcessId = 6;
constexpr int kProcessPath = 7;
constexpr int kSize = 8;
constexpr int kState = 9;
constexpr int kColumnCount = 10;

constexpr const char* kOwnRelation = "当前捕获到的窗口";
constexpr const char* kParentRelation = "窗口句柄的父窗口";
constexpr const char* kDescendantRelation = "祖句柄下的子窗口";
constexpr const char* kShown = "显示";
constexpr const char* kHidden = "隐藏";
}  // namespace WindowListRow

// Parents listed above the inspected window, at most.
constexpr int kMaxParentRows = 100;

// One look at a window that fills what the inspector shows of it (a refresh, a row's
// preview). A look that waits on another program serves what is sent to us meanwhile,
// so a newer look may run inside it; once overtaken, the older one stores nothing more:
// every picture and cell shown is of the window the newest look was at.
class Inspection {
 public:
  Inspection();
  bool Overtaken() const;

 private:
  unsigned number_;
};

void OnHandleEditChanged(const EventArgs&);
void RefreshWindowInfo();
void ClearWindowInfo();
// Clears the list and appends the inspected window's row and its parents' rows.
void FillWindowListWithParents();
// Appends a row for every descendant of the inspected window's root owner.
void FillWindowListWithRootChildren();
// Sets every row's process path, and its process name where the row's window is a
// top-level window (empty elsewhere). Processes pending messages between rows.
void RefreshProcessColumns();
void OnHandleHintPressed(const EventArgs&);
void OnProcessNameHintPressed(const EventArgs&);

// A handle as a text holds it: the leading number, truncated toward zero, its low 32
// bits. No number, or one beyond the 64-bit range, is handle 0.
HWND HandleFromText(const Text& text);
HWND HandleFromNumber(double value);
// The window the handle edit box names; every reader of the box goes through here.
HWND EditBoxHandle();
// The window a row of the window list names in its handle cell; 0 for a row that is not
// there. Every reader of that cell goes through here.
HWND WindowOfRow(int row);
// "width x height" of a rectangle.
Text SizeText(const RECT& rect);

}  // namespace tarvik
