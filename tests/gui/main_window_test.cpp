// MainWindow as the user meets it: every control where it belongs, read back through
// Win32, and the handle menu as it pops up.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "inspector/globals.h"
#include "inspector/main_window.h"
#include "support/gui_driver.h"
#include "support/main_window_session.h"
#include "support/window_frame.h"

using namespace tarvik;
using testsupport::PumpUntil;

namespace {

// GoogleTest builds a new fixture object for each test, so each test gets its own session_. A
// session that did not open fails in SetUp, and the test body is then skipped.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(session_.opened()); }
  testsupport::MainWindowSession session_;
  // Initialised from session_, so it must stay declared after it: members are initialised in
  // declaration order.
  HWND main_ = session_.window();
};

// left and top are client coordinates of the main window, in pixels.
struct ExpectedControl {
  const char* name;
  const char* cls;
  int left, top, width, height;
  const char* text;  // nullptr: not checked
};

// Ordered from the top of the stacking order down, so the row order is itself under test. Each
// hint shares its rectangle with an edit, for example 990,488 156x30 for both 透明标签1 and 进程名称_编辑框,
// and has to come earlier to lie over it.
const ExpectedControl kControls[] = {
    {"透明标签2", "TarvikHint", 990, 440, 156, 30, "通过句柄获取相关信息"},
    {"透明标签1", "TarvikHint", 990, 488, 156, 30, "通过进程名称获取句柄"},
    {"图片框5", "TarvikPicture", 1145, 488, 31, 30, nullptr},
    {"图片框2", "TarvikPicture", 1145, 440, 31, 30, nullptr},
    {"标签2", "Static", 920, 488, 71, 30, "进程名称"},
    {"标签1", "Static", 920, 440, 71, 30, "窗口句柄"},
    {"超级列表框1", "SysListView32", 0, 0, 1195, 421, nullptr},
    {"图片框4", "TarvikPicture", 870, 505, 30, 31, nullptr},
    {"标签5", "Static", 750, 505, 121, 31, "进程管理"},
    {"图片框3", "TarvikPicture", 720, 505, 31, 31, nullptr},
    {"标签4", "Static", 600, 505, 121, 31, "修改标题"},
    {"窗口标题_编辑框", "Edit", 600, 420, 300, 86, ""},
    {"进程图标", "TarvikPicture", 600, 535, 300, 85, nullptr},
    {"句柄探测", "TarvikPicture", 899, 535, 300, 85, nullptr},
    {"进程名称_编辑框", "Edit", 990, 488, 156, 30, ""},
    {"窗口句柄_编辑框", "Edit", 990, 440, 156, 30, ""},
    {"图片框1", "TarvikPicture", 0, 420, 601, 200, nullptr},
};

}  // namespace

TEST_F(MainWindowTest, FrameIsCentredFixedWithCaption) {
  EXPECT_EQ("Tarvik （Ombrelo） 1.0.0", testsupport::TextOf(main_));
  testsupport::ExpectCentredFixedFrame(main_, 1200, 649);
}

TEST_F(MainWindowTest, EveryControlStandsInStoredStackingOrder) {
  std::vector<HWND> children;
  // GW_CHILD yields the topmost child and GW_HWNDNEXT the one below it, so an index in children is
  // a stacking position.
  for (HWND c = GetWindow(main_, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
  // Fatal on purpose: the loop indexes kControls by child position, and a surplus child would read
  // past the end of the table.
  ASSERT_EQ(std::size(kControls), children.size()) << "the timer has no window, every other control has one";
  for (std::size_t i = 0; i < children.size(); ++i) {
    const ExpectedControl& e = kControls[i];
    SCOPED_TRACE(e.name);
    HWND h = children[i];
    EXPECT_EQ(ControlHandle(Ctl{WindowId::Main, e.name}), h) << "stacking position " << i;
    EXPECT_EQ(e.cls, testsupport::ClassOf(h));
    RECT rc;
    GetWindowRect(h, &rc);
    // GetWindowRect answers in screen coordinates. The RECT is passed as two points, its corners,
    // so both move into client coordinates and the size stays the same.
    MapWindowPoints(nullptr, main_, reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_EQ(e.left, rc.left);
    EXPECT_EQ(e.top, rc.top);
    EXPECT_EQ(e.width, rc.right - rc.left);
    EXPECT_EQ(e.height, rc.bottom - rc.top);
    EXPECT_TRUE(IsWindowVisible(h));
    if (e.text) {
      EXPECT_EQ(e.text, testsupport::TextOf(h));
    }
  }
}

TEST_F(MainWindowTest, StartStateIsEmptyWithHintsShownAndTimerStopped) {
  EXPECT_EQ(0, ListViewItemCount(mainwin::WindowList));
  // -1 stands for no selection, since 0 would be the first row.
  EXPECT_EQ(-1, ListViewSelectedIndex(mainwin::WindowList));
  EXPECT_TRUE(IsControlVisible(mainwin::HandleHint));
  EXPECT_TRUE(IsControlVisible(mainwin::ProcessNameHint));
  // An interval of 0 is how the stopped timer shows.
  EXPECT_EQ(0, GetTimerInterval(mainwin::DetectorTimer));
  EXPECT_EQ(ControlHandle(mainwin::HandleHint), GetFocus()) << "the created handler focuses the handle hint";
  // The OR of the four edges is 0 only when each of them is 0.
  EXPECT_EQ(0, WindowRectBuffer.left | WindowRectBuffer.top | WindowRectBuffer.right | WindowRectBuffer.bottom);
  EXPECT_TRUE(InspectedProcessPath.empty() && InspectedWindowSize.empty() && InspectedWindowClass.empty() &&
              InspectedWindowTitle.empty() && InspectedProcessName.empty() && InspectedProcessIdText.empty());
  EXPECT_TRUE(WindowSnapshotBmp.empty());
  for (const Ctl& edit : {mainwin::TitleEdit, mainwin::ProcessNameEdit, mainwin::HandleEdit}) {
    const LONG style = GetWindowLongA(ControlHandle(edit), GWL_STYLE);
    EXPECT_TRUE(style & ES_CENTER) << edit.name;
  }
  for (const Ctl& tab : {mainwin::WindowList, mainwin::TitleEdit, mainwin::ProcessNameEdit, mainwin::HandleEdit})
    EXPECT_TRUE(GetWindowLongA(ControlHandle(tab), GWL_STYLE) & WS_TABSTOP) << tab.name;
}

TEST_F(MainWindowTest, ListHasTenColumnsInOrder) {
  HWND list = ControlHandle(mainwin::WindowList);
  HWND header = ListView_GetHeader(list);
  const struct {
    const char* title;
    int width;
  } columns[] = {{"序列", 50},     {"窗口句柄", 80},  {"窗口关系", 120}, {"窗口类名", 200}, {"窗口标题", 200},
                 {"进程名称", 120}, {"进程  ID", 80}, {"进程路径", 150}, {"窗口大小", 80},  {"窗口状态", 90}};
  ASSERT_EQ(10, Header_GetItemCount(header));
  for (int i = 0; i < 10; ++i) {
    char title[64] = {};
    LVCOLUMNA col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    col.pszText = title;
    // Capacity of the caller's buffer, which the list view fills through pszText.
    col.cchTextMax = sizeof title;
    ASSERT_TRUE(SendMessageA(list, LVM_GETCOLUMNA, i, reinterpret_cast<LPARAM>(&col)));
    EXPECT_STREQ(columns[i].title, title);
    EXPECT_EQ(columns[i].width, col.cx);
    // The mask keeps only the justification bits, so other format flags cannot disturb the
    // comparison.
    EXPECT_EQ(LVCFMT_LEFT, col.fmt & LVCFMT_JUSTIFYMASK);
  }
  const LONG style = GetWindowLongA(list, GWL_STYLE);
  // The view type is a value within LVS_TYPEMASK, not a single flag: LVS_LIST contains the
  // LVS_REPORT bit too, so the masked value has to be compared whole.
  EXPECT_EQ(LVS_REPORT, style & LVS_TYPEMASK);
  EXPECT_TRUE(style & LVS_SINGLESEL);
  EXPECT_TRUE(ListView_GetExtendedListViewStyle(list) & LVS_EX_FULLROWSELECT);
}

namespace {

// Walks a pop-up menu into "caption" lines, submenu items indented.
void DescribeMenu(HMENU menu, const std::string& indent, std::vector<std::string>& out) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[128] = {};
    GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    EXPECT_FALSE(state & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR)) << text;
    out.push_back(indent + text);
    // Depth first: a submenu's items follow their parent's caption directly, two spaces deeper, as
    // "  激活窗口" follows "窗口设置".
    if (HMENU sub = GetSubMenu(menu, i)) DescribeMenu(sub, indent + "  ", out);
  }
}

// These results live at namespace scope because the timer callback is a plain function pointer and
// its lambda cannot capture locals.
std::vector<std::string> g_menu;
bool g_menuClosedBeforeHandler = false;
int g_hideCalls = 0;

}  // namespace

TEST_F(MainWindowTest, HandleMenuPopsUpWithItsTreeAndRunsTheChoiceAfterClosing) {
  static const HandlerBinding recorder[] = {{"OnHandleMenuHideWindow", [](const EventArgs&) {
                                               ++g_hideCalls;
                                               // Sampled inside the handler, since by the time the
                                               // test looks the menu would be gone in either case.
                                               g_menuClosedBeforeHandler = testsupport::OwnPopupMenu() == nullptr;
                                             }}};
  RuntimeStartup(recorder, 1);
  // The cursor is placed before the menu opens because the last line of g_menu is an offset from
  // it.
  const POINT at = testsupport::CentreOf(ControlHandle(mainwin::WindowList));
  SetCursorPos(at.x, at.y);
  // While the menu tracks, a timer reads it and then picks its first item.
  SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR id, DWORD) WINAPI {
    // No pop-up yet means this tick came too early; the timer stays alive and tries again 200 ms
    // later.
    HWND m = testsupport::OwnPopupMenu();
    if (!m) return;
    // Stopped before the keys are sent, so a later tick cannot press them again. With no window
    // given, the system picks the timer id, which is why the callback's own id is used.
    KillTimer(nullptr, id);
    // The pop-up is a window; MN_GETHMENU asks it for the menu handle that DescribeMenu needs.
    HMENU menu = reinterpret_cast<HMENU>(SendMessageA(m, MN_GETHMENU, 0, 0));
    g_menu.clear();
    DescribeMenu(menu, "", g_menu);
    RECT rc;
    GetWindowRect(m, &rc);
    POINT cursor;
    GetCursorPos(&cursor);
    // With the cursor at 600,300 and the menu's corner at 603,303 this adds "at 3,3".
    g_menu.push_back("at " + std::to_string(rc.left - cursor.x) + "," + std::to_string(rc.top - cursor.y));
    // Down highlights the first item and Return chooses it. That is 隐藏窗口, whose handler the
    // recorder counts.
    testsupport::PressKey(VK_DOWN);
    testsupport::PressKey(VK_RETURN);
  });
  // The timer has to be set before this call, because its callback is what reads the menu and
  // picks an item while the menu is tracking.
  PopupMenu(WindowId::Main, "句柄菜单");
  EXPECT_EQ(0, g_hideCalls) << "the chosen item's handler runs from the loop, after the menu has closed";
  // Fatal if the handler never runs, as the checks on its results would then mean nothing.
  ASSERT_TRUE(PumpUntil([] { return g_hideCalls > 0; }));
  EXPECT_EQ(1, g_hideCalls);
  EXPECT_TRUE(g_menuClosedBeforeHandler);
  // Captions in DescribeMenu's order, then the position line the timer adds last. The vectors are
  // compared whole, so a moved, missing or differently indented item fails the test, and so does a
  // changed offset from the cursor.
  const std::vector<std::string> expected = {
      "隐藏窗口", "显示窗口", "关闭句柄", "标记窗口", "窗口透明",
      "窗口设置", "  激活窗口", "  小化窗口", "  大化窗口", "  还原窗口", "  窗口闪动", "  取消闪动",
      "高级操作", "  窗口置顶", "  取消置顶", "  窗口锁定", "  取消锁定", "  强制显示", "  取消强制",
      "复制数据", "  复制句柄", "  复制类名", "  复制标题", "  复制进程", "  复制  ID", "  复制路径", "  复制大小",
      "其它功能", "  置焦点", "  圆角化", "  去圆角", "  窗口挂起", "  取消挂起",
      "at 3,3"};
  EXPECT_EQ(expected, g_menu);
}
