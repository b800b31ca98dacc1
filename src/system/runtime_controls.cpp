// Control properties and list-view operations of the runtime.
#include <windows.h>
#include <commctrl.h>

#include <utility>

#include "system/runtime_internal.h"

namespace tarvik {
using namespace rt;

namespace {

// Every list-view function below gets its window here, so a missing control or one of another kind
// ends in the fatal error, which does not return, before any LVM_ message is sent.
HWND RequireList(const Ctl& list) {
  ControlInstance& c = RequireControl(list);
  if (c.desc->kind != ControlKind::ListView) FatalRuntimeError(0, Text("组件不是列表框：") + list.name);
  return c.hwnd;
}

}  // namespace

HWND ControlHandle(const Ctl& control) { return RequireControl(control).hwnd; }

Text GetControlText(const Ctl& control) {
  HWND h = RequireControl(control).hwnd;
  if (!h) return Text();
  // This length can exceed what is really copied, so it only sizes the buffer, with one byte more
  // for the terminator; the count returned by the copy then sets the final size.
  const int n = GetWindowTextLengthA(h);
  if (n <= 0) return Text();
  std::string buf(static_cast<std::size_t>(n) + 1, '\0');
  const int got = GetWindowTextA(h, &buf[0], n + 1);
  buf.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return buf;
}

void SetControlText(const Ctl& control, const Text& text) {
  ControlInstance& c = RequireControl(control);
  if (!c.hwnd) return;
  if (c.desc->kind != ControlKind::Edit) {
    SetWindowTextA(c.hwnd, text.c_str());
    if (c.desc->kind == ControlKind::TransparentLabel) InvalidateRect(c.hwnd, nullptr, TRUE);
    return;
  }
  // The edit box's own change notification is held back during the program's write and
  // the event raised once, here, whether or not the text changed.
  HWND hwnd = c.hwnd;
  c.changeSuppress++;
  SetWindowTextA(hwnd, text.c_str());
  c.changeSuppress--;
  WindowInstance* w = Instance(control.window);
  if (w && w->eventsOn) Raise(c.desc->events, Event::Changed);
}

// The fit comes from the control's description. SetPictureBytes drops the old picture before
// decoding, so bytes that cannot be decoded leave the box blank.
void SetControlPicture(const Ctl& control, const ByteSet& picture) {
  ControlInstance& c = RequireControl(control);
  if (c.desc->kind != ControlKind::Picture) FatalRuntimeError(0, Text("组件不是图片框：") + control.name);
  SetPictureBytes(c.hwnd, picture, c.desc->fit);
}

void SetControlMousePointer(const Ctl& control, const ByteSet& cursor) {
  ControlInstance& c = RequireControl(control);
  // The old cursor goes on return, once it is no longer the one shown.
  const UniqueCursor old = std::exchange(c.pointer, CursorFromBytes(cursor));
  // Show it at once where it applies: over the control, or while it holds the mouse.
  POINT pt;
  GetCursorPos(&pt);
  // Windows asks for a cursor again only when the mouse moves, and not while it is captured, so
  // without this a still pointer would keep its old shape. An empty pointer falls back to the
  // arrow.
  if (c.hwnd && (GetCapture() == c.hwnd || WindowFromPoint(pt) == c.hwnd))
    SetCursor(c.pointer ? c.pointer.get() : LoadCursorA(nullptr, IDC_ARROW));
}

bool IsControlVisible(const Ctl& control) {
  ControlInstance& c = RequireControl(control);
  // Reads the control's own style bit, not IsWindowVisible, so a shown control counts as visible
  // even while its parent window is hidden.
  return c.hwnd && (GetWindowLongA(c.hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

void SetControlVisible(const Ctl& control, bool visible) {
  ControlInstance& c = RequireControl(control);
  if (c.hwnd) ShowWindow(c.hwnd, visible ? SW_SHOWNA : SW_HIDE);
}

namespace {
RECT ControlRect(HWND h) {
  RECT rc{};
  GetWindowRect(h, &rc);
  // Converts from screen to parent client coordinates, treating the RECT as its two corner points.
  // The size stays the outer one, borders included.
  MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}
}  // namespace

int GetControlWidth(const Ctl& control) {
  ControlInstance& c = RequireControl(control);
  if (!c.hwnd) return 0;
  const RECT rc = ControlRect(c.hwnd);
  return rc.right - rc.left;
}

int GetControlHeight(const Ctl& control) {
  ControlInstance& c = RequireControl(control);
  if (!c.hwnd) return 0;
  const RECT rc = ControlRect(c.hwnd);
  return rc.bottom - rc.top;
}

void SetControlWidth(const Ctl& control, int width) {
  ControlInstance& c = RequireControl(control);
  // SetWindowPos takes both dimensions, so the current height is passed back: a 200 by 30 control
  // set to width 300 becomes 300 by 30.
  if (c.hwnd) SetWindowPos(c.hwnd, nullptr, 0, 0, width, GetControlHeight(control),
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetControlHeight(const Ctl& control, int height) {
  ControlInstance& c = RequireControl(control);
  if (c.hwnd) SetWindowPos(c.hwnd, nullptr, 0, 0, GetControlWidth(control), height,
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The control keeps its top left corner. In a window of 800 by 600 with a margin of 60 it becomes
// 784 by 540; the second call rereads the width the first one set.
void FitControlToWindow(const Ctl& control, int heightMargin) {
  SetControlWidth(control, GetWindowWidth(control.window) - 16);
  SetControlHeight(control, GetWindowHeight(control.window) - heightMargin);
}

int GetTimerInterval(const Ctl& timer) { return RequireControl(timer).timerInterval; }

void SetTimerInterval(const Ctl& timer, int milliseconds) {
  ControlInstance& c = RequireControl(timer);
  if (c.desc->kind != ControlKind::Timer) FatalRuntimeError(0, Text("组件不是时钟：") + timer.name);
  // Zero and negative intervals both mean stopped and are stored as 0, so -5 on a stopped timer
  // changes nothing.
  const int next = milliseconds > 0 ? milliseconds : 0;
  // Setting the same interval again must not reach SetTimer, which would restart the countdown.
  if (next == c.timerInterval) return;
  // Not tested for null, because RequireControl has already ended the program if the window is
  // closed.
  WindowInstance* w = Instance(timer.window);
  c.timerInterval = next;
  if (next > 0) SetTimer(w->hwnd, static_cast<UINT_PTR>(c.id), static_cast<UINT>(next), nullptr);
  else KillTimer(w->hwnd, static_cast<UINT_PTR>(c.id));
}

int GetSliderPosition(const Ctl& slider) {
  return static_cast<int>(SendMessageA(RequireControl(slider).hwnd, TBM_GETPOS, 0, 0));
}

void FocusControl(const Ctl& control) {
  ControlInstance& c = RequireControl(control);
  if (c.hwnd) SetFocus(c.hwnd);
}

// Returns the window that held the capture before, or nullptr if there was none.
HWND CaptureMouse(HWND window) { return SetCapture(window); }

void ReleaseMouseCapture() { ReleaseCapture(); }

void ListViewDeleteAllItems(const Ctl& list) { SendMessageA(RequireList(list), LVM_DELETEALLITEMS, 0, 0); }

int ListViewInsertItem(const Ctl& list, const Text& caption) {
  HWND h = RequireList(list);
  LVITEMA item{};
  item.mask = LVIF_TEXT;
  // The current count is the index just past the last row, so the item is appended. The result is
  // the new row's index, or -1 on failure.
  item.iItem = static_cast<int>(SendMessageA(h, LVM_GETITEMCOUNT, 0, 0));
  item.pszText = const_cast<char*>(caption.c_str());
  return static_cast<int>(SendMessageA(h, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

int ListViewItemCount(const Ctl& list) {
  return static_cast<int>(SendMessageA(RequireList(list), LVM_GETITEMCOUNT, 0, 0));
}

Text ListViewGetItemText(const Ctl& list, int row, Optional<int> column) {
  HWND h = RequireList(list);
  const int col = column.value_or(0);
  const int rows = static_cast<int>(SendMessageA(h, LVM_GETITEMCOUNT, 0, 0));
  HWND header = reinterpret_cast<HWND>(SendMessageA(h, LVM_GETHEADER, 0, 0));
  // Without a header control only column 0 can be read.
  const int columns = header ? static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 1;
  if (row < 0 || row >= rows || col < 0 || col >= columns) return Text();
  // The cell's full text: grow the buffer until the text fits with room to spare.
  for (std::size_t size = 256;; size *= 2) {
    std::string buf(size, '\0');
    LVITEMA item{};
    item.iSubItem = col;
    item.pszText = &buf[0];
    item.cchTextMax = static_cast<int>(size);
    const int n = static_cast<int>(SendMessageA(h, LVM_GETITEMTEXTA, static_cast<WPARAM>(row),
                                                reinterpret_cast<LPARAM>(&item)));
    // The count excludes the terminator, so 256 bytes hold at most 255 characters. A count of 254
    // is accepted, while 255 may mean a cut text and retries with 512. At 16 MB the loop gives up
    // growing and returns what it has.
    if (n < static_cast<int>(size) - 1 || size >= (1u << 24)) {
      buf.resize(std::char_traits<char>::length(buf.c_str()));
      return buf;
    }
  }
}

void ListViewSetItemText(const Ctl& list, int row, int column, const Text& text) {
  HWND h = RequireList(list);
  // A row outside the list is ignored without an error; the column is passed on unchecked.
  if (row < 0 || row >= static_cast<int>(SendMessageA(h, LVM_GETITEMCOUNT, 0, 0))) return;
  LVITEMA item{};
  item.iSubItem = column;
  item.pszText = const_cast<char*>(text.c_str());
  SendMessageA(h, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

int ListViewSelectedIndex(const Ctl& list) {
  // Starting from -1 includes row 0 in the search. The result is the first selected row, or -1 if
  // none is.
  return static_cast<int>(SendMessageA(RequireList(list), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void ListViewSelectRow(const Ctl& list, int row) {
  HWND h = RequireList(list);
  LVITEMA item{};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = 0;
  // Index -1 addresses all rows, so earlier selections are cleared first and at most one row ends
  // up selected. A negative row therefore just clears the selection.
  SendMessageA(h, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
  if (row < 0) return;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(h, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// With four rows present, the new one gets index 4 and the caption "5". The number follows the
// current count, so it can repeat one already shown after rows were removed.
int ListViewAppendNumberedRow(const Ctl& list) { return ListViewInsertItem(list, ToText(ListViewItemCount(list) + 1)); }

// Redrawing is a plain on/off state, not a count: if two of these overlap on one list, the first
// to be destroyed turns drawing back on.
ListRedrawOff::ListRedrawOff(const Ctl& list) : list_(ControlHandle(list)) {
  SendMessageA(list_, WM_SETREDRAW, FALSE, 0);
}

ListRedrawOff::~ListRedrawOff() {
  // The list may have been destroyed during the object's lifetime.
  if (!IsWindow(list_)) return;
  SendMessageA(list_, WM_SETREDRAW, TRUE, 0);
  // Turning redrawing on does not itself repaint what changed meanwhile, so the whole list is
  // invalidated, after the switch.
  InvalidateRect(list_, nullptr, TRUE);
}

}  // namespace tarvik
