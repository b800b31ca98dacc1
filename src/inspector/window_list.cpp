#include "inspector/window_list.h"

#include <unordered_map>

#include "inspector/globals.h"
#include "inspector/main_window.h"
#include "inspector/process_queries.h"
#include "inspector/snapshot.h"
#include "inspector/window_queries.h"
#include "system/waits.h"

namespace tarvik {

namespace {

using namespace WindowListRow;

const Ctl& List() { return mainwin::WindowList; }

// A window that is gone has no size: never show the last one read for another window.
void ReadWindowRect(HWND window) {
  if (!GetWindowRect(window, &WindowRectBuffer)) WindowRectBuffer = RECT{0, 0, 0, 0};
}

const char* StateText(bool shown) { return shown ? kShown : kHidden; }
const char* StateText(HWND window) { return StateText(IsWindowShown(window) == 1); }

// Whether each descendant of a root is shown, from its own style and its parent's
// answer: the enumeration gives every parent before its children, while IsWindowVisible
// would walk all the ancestors again for each of them.
class DescendantVisibility {
 public:
  explicit DescendantVisibility(HWND root) { shown_[root] = IsWindowShown(root) == 1; }

  bool Shown(HWND window) {
    bool shown = false;
    if (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) {
      const auto parent = shown_.find(GetAncestor(window, GA_PARENT));
      // A window moved in from elsewhere meanwhile: asked the long way.
      shown = parent != shown_.end() ? parent->second : IsWindowShown(window) == 1;
    }
    shown_[window] = shown;
    return shown;
  }

 private:
  std::unordered_map<HWND, bool> shown_;
};

// Counts the fills of the list, so that a job that processes messages between rows
// knows when the rows it walks were replaced meanwhile.
std::uint32_t g_listFills = 0;

// The process columns are written for the rows of one fill only, and only while the
// window is open.
bool SameListAs(std::uint32_t fill) { return IsWindowOpen(WindowId::Main) && fill == g_listFills; }

// The user-interface thread takes its messages at least this often while the process
// columns are filled.
constexpr DWORD kMessageEveryMs = 25;

// Appends a row numbered after the rows already there. A row the list refuses is index
// -1, whose cells are written nowhere rather than into another row.
void AppendRelativeRow(HWND window, const char* relation, bool shown) {
  const int row = ListViewAppendNumberedRow(List());
  ListViewSetItemText(List(), row, kHandle, ToText(FromHwnd(window)));
  ListViewSetItemText(List(), row, kRelation, relation);
  ListViewSetItemText(List(), row, kClassName, GetWindowClassName(window));
  // One question gives the process for its cell and the thread that the title is asked of.
  DWORD processId = 0;
  const DWORD thread = GetWindowThreadProcessId(window, &processId);
  ListViewSetItemText(List(), row, kTitle, GetWindowTitle(window, thread));
  ListViewSetItemText(List(), row, kProcessId, ToText(static_cast<std::int32_t>(processId)));
  ReadWindowRect(window);
  ListViewSetItemText(List(), row, kSize, SizeText(WindowRectBuffer));
  ListViewSetItemText(List(), row, kState, StateText(shown));
}

}  // namespace

namespace {
unsigned g_inspections = 0;
}  // namespace

Inspection::Inspection() : number_(++g_inspections) {}

bool Inspection::Overtaken() const { return number_ != g_inspections; }

HWND HandleFromNumber(double value) {
  // NaN fails both comparisons.
  if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return nullptr;
  const long long whole = static_cast<long long>(value);  // toward zero
  return ToHwnd(static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned long long>(whole))));
}

HWND HandleFromText(const Text& text) { return HandleFromNumber(ToNumber(text)); }

HWND EditBoxHandle() { return HandleFromText(GetControlText(mainwin::HandleEdit)); }

HWND WindowOfRow(int row) { return HandleFromText(ListViewGetItemText(List(), row, kHandle)); }

Text SizeText(const RECT& rect) {
  return ToText(static_cast<double>(rect.right) - rect.left) + " x " +
         ToText(static_cast<double>(rect.bottom) - rect.top);
}

void OnHandleEditChanged(const EventArgs&) {
  if (!GetControlText(mainwin::HandleEdit).empty()) SetControlVisible(mainwin::HandleHint, false);
  RefreshWindowInfo();
}

void RefreshWindowInfo() {
  WindowWaitJob job;
  const Inspection inspection;
  ByteSet snapshot = CaptureWindowSnapshot(EditBoxHandle());
  if (inspection.Overtaken()) return;
  WindowSnapshotBmp = std::move(snapshot);
  SetControlPicture(mainwin::Preview, WindowSnapshotBmp);
  ClearWindowInfo();
  ReadWindowRect(EditBoxHandle());
  InspectedWindowSize = SizeText(WindowRectBuffer);
  InspectedWindowClass = GetWindowClassName(EditBoxHandle());
  InspectedWindowTitle = GetWindowTitle(EditBoxHandle());
  InspectedProcessIdText = ToText(ProcessIdOfWindow(EditBoxHandle()));
  // The name a top-level window has in the table of top-level windows and the name found
  // by process ID are both that of the first process entry with the window's process
  // ID: one process snapshot gives it, without listing every top-level window.
  InspectedProcessName = ProcessNameById(TextToInt(InspectedProcessIdText));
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
  WindowWaitJob job(WindowWaitJob::kJoin);
  ListRedrawOff fill(List());
  ++g_listFills;
  ListViewDeleteAllItems(List());
  const int row = ListViewAppendNumberedRow(List());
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
    AppendRelativeRow(parent, kParentRelation, IsWindowShown(parent) == 1);
  }
}

void FillWindowListWithRootChildren() {
  HWND root = RootOwnerOfWindow(EditBoxHandle());
  if (!root) return;
  WindowWaitJob job(WindowWaitJob::kJoin);
  ListRedrawOff fill(List());
  std::vector<std::int32_t> handles;
  EnumChildWindowsFiltered(root, handles);
  DescendantVisibility visibility(root);
  for (std::int32_t handle : handles) {
    HWND window = ToHwnd(handle);
    AppendRelativeRow(window, kDescendantRelation, visibility.Shown(window));
  }
}

void RefreshProcessColumns() {
  if (!IsWindowOpen(WindowId::Main)) return;
  WindowWaitJob job;
  const std::uint32_t fill = g_listFills;
  ListRedrawOff quiet(List());
  WindowProcessFacts facts;
  const int rows = ListViewItemCount(List());
  DWORD lastMessages = 0;
  for (int i = 0; i < rows; ++i) {
    HWND window = WindowOfRow(i);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    const Text name = facts.NameOfWindow(window, processId);
    const Text path = static_cast<std::int32_t>(processId) > 0 ? facts.PathOfProcess(processId) : Text();
    // Other handlers run here: a handle typed meanwhile refills the list, and the user
    // may close the window.
    if (i == 0 || GetTickCount() - lastMessages >= kMessageEveryMs) {
      DoEvents();
      lastMessages = GetTickCount();
      if (!SameListAs(fill)) return;
    }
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
