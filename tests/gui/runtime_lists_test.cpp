// The runtime's operations for the program's lists: numbered rows, fitting a control to
// its window, and fills with drawing held back.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "system/runtime.h"

using namespace tarvik;

namespace {

// Descriptions are UTF-8, as in res/. A list away from the window's corner, so that a
// layout that moved it would show.
const char kListWindow[] = u8R"(
window ListWindow
caption "列表窗口"
size 400 300
border sizable
buttons close
control 列表 listview 5 7 200 100
  flags visible
  column "序列" 50
  column "内容" 100
)";

const Ctl kList{WindowId::Snapshot, "列表"};

class RuntimeListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RuntimeStartup(nullptr, 0);
    std::string error;
    ASSERT_TRUE(DefineWindow(WindowId::Snapshot, kListWindow, error)) << error;
    ASSERT_TRUE(LoadWindow(WindowId::Snapshot, {}, false));
  }
  void TearDown() override { UnloadWindow(WindowId::Snapshot); }
};

RECT ControlRect() {
  RECT rc{};
  HWND list = ControlHandle(kList);
  GetWindowRect(list, &rc);
  MapWindowPoints(nullptr, GetParent(list), reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

}  // namespace

TEST_F(RuntimeListsTest, NumberedRowsCountOnFromTheRowsThere) {
  EXPECT_EQ(0, ListViewAppendNumberedRow(kList));
  EXPECT_EQ(1, ListViewAppendNumberedRow(kList));
  ListViewInsertItem(kList, "other");
  EXPECT_EQ(3, ListViewAppendNumberedRow(kList));
  EXPECT_EQ("1", ListViewGetItemText(kList, 0));
  EXPECT_EQ("2", ListViewGetItemText(kList, 1));
  EXPECT_EQ("4", ListViewGetItemText(kList, 3));
  ListViewDeleteAllItems(kList);
  EXPECT_EQ(0, ListViewAppendNumberedRow(kList));
  EXPECT_EQ("1", ListViewGetItemText(kList, 0));
}

TEST_F(RuntimeListsTest, FittingKeepsThePositionAndLeavesTheMargins) {
  const struct {
    int outerWidth, outerHeight;
    int heightMargin;  // 0: the default one
    int width, height;
  } cases[] = {{400, 300, 0, 384, 262}, {500, 260, 39, 484, 221}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heightMargin);
    SetWindowPos(WindowHandle(WindowId::Snapshot), nullptr, 0, 0, c.outerWidth, c.outerHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (c.heightMargin == 0) FitControlToWindow(kList);
    else FitControlToWindow(kList, c.heightMargin);
    const RECT rc = ControlRect();
    EXPECT_EQ(5, rc.left);
    EXPECT_EQ(7, rc.top);
    EXPECT_EQ(c.width, rc.right - rc.left);
    EXPECT_EQ(c.height, rc.bottom - rc.top);
  }
}

TEST_F(RuntimeListsTest, NotDrawnDuringTheFillDrawnAnewAfterIt) {
  HWND list = ControlHandle(kList);
  UpdateWindow(list);
  RECT pending{};
  {
    ListRedrawOff quiet(kList);
    ListViewAppendNumberedRow(kList);
    EXPECT_FALSE(GetUpdateRect(list, &pending, FALSE)) << "a row appended meanwhile is not drawn";
  }
  EXPECT_TRUE(GetUpdateRect(list, &pending, FALSE));
  EXPECT_EQ(1, ListViewItemCount(kList));
  // Handlers that run during a fill may close the list's window.
  {
    ListRedrawOff quiet(kList);
    UnloadWindow(WindowId::Snapshot);
  }
  EXPECT_FALSE(IsWindow(list));
}
