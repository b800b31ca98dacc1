#include "inspector/window_list.h"

#include "inspector/globals.h"
#include "inspector/main_window.h"
#include "inspector/process_queries.h"
#include "inspector/snapshot.h"
#include "inspector/window_queries.h"

namespace tarvik {

namespace {

using namespace WindowListRow;

const Ctl& List() { return mainwin::WindowList; }

// The list is not drawn while rows go in: a list view that redraws after every row
// makes a fill of a thousand rows take seconds.
class ListFill {
 public:
  ListFill() : list_(ControlHandle(List())) { SendMessageA(list_, WM_SETREDRAW, FALSE, 0); }
  ~ListFill() {
    SendMessageA(list_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list_, nullptr, TRUE);
  }
  ListFill(const ListFill&) = delete;
  ListFill& operator=(const ListFill&) = delete;

 private:
  HWND list_;
};

// A window that is gone has no size: never show the last one read for another window.
void ReadWindowRect(HWND window) {
  if (!GetWindowRect(window, &WindowRectBuffer)) WindowRectBuffer = RECT{0, 0, 0, 0};
}

const char* StateText(HWND window) { return IsWindowShown(window) == 1 ? kShown : kHidden; }

// Appends a row numbered after the rows already there; returns its index.
int AppendRow() {
  ListViewInsertItem(List(), ToText(ListViewItemCount(List()) + 1));
  return ListViewItemCount(List()) - 1;
}

void AppendRelativeRow(HWND window, const char* relation) {
  const int row = AppendRow();
  ListViewSetItemText(List(), row, kHandle, ToText(FromHwnd(window)));
  ListViewSetItemText(List(), row, kRelation, relation);
  ListViewSetItemText(List(), row, kClassName, GetWindowClassName(window));
  ListViewSetItemText(List(), row, kTitle, GetWindowTitle(window));
  ListViewSetItemText(List(), row, kProcessId, ToText(ProcessIdOfWindow(window)));
  ReadWindowRect(window);
  ListViewSetItemText(List(), row, kSize, SizeText(WindowRectBuffer));
  ListViewSetItemText(List(), row, kState, StateText(window));
}

}  // namespace

HWND HandleFromNumber(double value) {
  // NaN fails both comparisons.
  if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return nullptr;
  const long long whole = static_cast<long long>(value);  // toward zero
  return ToHwnd(static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned long long>(whole))));
}

HWND HandleFromText(const Text& text) { return HandleFromNumber(ToNumber(text)); }

HWND EditBoxHandle() { return HandleFromText(GetControlText(mainwin::HandleEdit)); }

Text SizeText(const RECT& rect) {
  return ToText(static_cast<double>(rect.right) - rect.left) + " x " +
         ToText(static_cast<double>(rect.bottom) - rect.top);
}

void OnHandleEditChanged(const EventArgs&) {
  if (!GetControlText(mainwin::HandleEdit).empty()) SetControlVisible(mainwin::HandleHint, false);
  RefreshWindowInfo();
}

void RefreshWindowInfo() {
  WindowSnapshotBmp = CaptureWindowSnapshot(EditBoxHandle());
  SetControlPicture(mainwin::Preview, WindowSnapshotBmp);
  ClearWindowInfo();
  ReadWindowRect(EditBoxHandle());
  InspectedWindowSize = SizeText(WindowRectBuffer);
  InspectedWindowClass = GetWindowClassName(EditBoxHandle());
  InspectedWindowTitle = GetWindowTitle(EditBoxHandle());
  InspectedProcessName = ProcessNameOfWindow(EditBoxHandle());
  InspectedProcessIdText = ToText(ProcessIdOfWindow(EditBoxHandle()));
  if (InspectedProcessName.empty()) InspectedProcessName = ProcessNameById(TextToInt(InspectedProcessIdText));
  InspectedProcessPath = ProcessPathById(TextToInt(InspectedProcessIdText));
  // A module snapshot can fail for a moment while the process loads or unloads modules.
  if (InspectedProcessPath.empty()) InspectedProcessPath = ProcessPathById(TextToInt(InspectedProcessIdText));
  FillWindowListWithParents();
  FillWindowListWithRootChildren();
}

void ClearWindowInfo() {
  InspectedWindowSize.clear();
  InspectedWindowClass.clear();
  InspectedWindowTitle.clear();
  InspectedProcessName.clear();
  InspectedProcessIdText.clear();
  InspectedProcessPath.clear();
}

void FillWindowListWithParents() {
  ListFill fill;
  ListViewDeleteAllItems(List());
  const int row = AppendRow();
  ListViewSetItemText(List(), row, kHandle, GetControlText(mainwin::HandleEdit));
  ListViewSetItemText(List(), row, kRelation, kOwnRelation);
  ListViewSetItemText(List(), row, kClassName, InspectedWindowClass);
  ListViewSetItemText(List(), row, kTitle, InspectedWindowTitle);
  ListViewSetItemText(List(), row, kProcessName, InspectedProcessName);
  ListViewSetItemText(List(), row, kProcessId, InspectedProcessIdText);
  ListViewSetItemText(List(), row, kProcessPath, InspectedProcessPath);
  ListViewSetItemText(List(), row, kSize, InspectedWindowSize);
  ListViewSetItemText(List(), row, kState, StateText(EditBoxHandle()));
  HWND parent = EditBoxHandle();
  for (int i = 0; i < kMaxParentRows; ++i) {
    parent = ParentOfWindow(parent);
    if (!parent) break;
    AppendRelativeRow(parent, kParentRelation);
  }
}

void FillWindowListWithRootChildren() {
  HWND root = RootOwnerOfWindow(EditBoxHandle());
  if (!root) return;
  ListFill fill;
  std::vector<std::int32_t> handles;
  EnumChildWindowsFiltered(root, handles);
  for (std::int32_t handle : handles) AppendRelativeRow(ToHwnd(handle), kDescendantRelation);
}

void RefreshProcessColumns() {
  const int rows = ListViewItemCount(List());
  for (int i = 0; i < rows; ++i) {
    // Messages are processed between rows; the user may have closed the window.
    if (!IsWindowOpen(WindowId::Main)) return;
    HWND window = HandleFromText(ListViewGetItemText(List(), i, kHandle));
    const Text name = ProcessNameOfWindow(window);
    const Text path = ProcessPathOfWindow(window);
    if (!IsWindowOpen(WindowId::Main)) return;
    ListViewSetItemText(List(), i, kProcessName, name);
    ListViewSetItemText(List(), i, kProcessPath, path);
  }
}

void OnHandleHintPressed(const EventArgs&) { SetControlVisible(mainwin::HandleHint, false); }

void OnProcessNameHintPressed(const EventArgs&) {
  SetControlVisible(mainwin::ProcessNameHint, false);
  FocusControl(mainwin::ProcessNameEdit);
}

}  // namespace tarvik
