// The copies of the handle menu, the click on a row of the window list and the title
// change, on another program's windows and with real input.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "inspector/globals.h"
#include "inspector/main_window.h"
#include "inspector/probe.h"
#include "inspector/window_list.h"
#include "inspector/window_queries.h"
#include "support/bmp_reader.h"
#include "support/clipboard.h"
#include "support/fixture_client.h"
#include "support/handle_menu_driver.h"
#include "support/main_window_session.h"
#include "support/screen.h"
#include "system/handles.h"

using namespace tarvik;
using testsupport::BoxWatcher;
using testsupport::BringToFront;
using testsupport::ClipboardText;
using testsupport::FixtureProcess;
using testsupport::HandleText;
using testsupport::MainWindowSession;
using testsupport::PumpUntil;
using testsupport::RightClickAndChoose;
using testsupport::SamePath;
using testsupport::ScreenPixel;

namespace {

// Compared directly with ScreenPixel, so it stays a COLORREF with red in the low byte: the value
// is 0x00FF8000, not 0x000080FF.
const COLORREF kFixtureBlue = RGB(0, 128, 255);

// A screen colour as 0xRRGGBB, the way a 32-bit BMP holds its pixels.
std::uint32_t AsRgb(COLORREF c) {
  // COLORREF and the BMP pixel order red and blue the other way round, so the bytes are taken
  // apart and put back: RGB(0, 128, 255), stored as 0x00FF8000, comes out as 0x000080FF.
  return static_cast<std::uint32_t>(GetRValue(c)) << 16 | static_cast<std::uint32_t>(GetGValue(c)) << 8 |
         GetBValue(c);
}

// Each test gets its own fixture object and so its own "operable" program, which lets a test
// rename, close or suspend those windows without touching the next one. The helpers bring the main
// window to the front before they click, because real mouse input goes to whatever lies under the
// pointer.
class ListRowActions : public testing::Test {
 protected:
  // A failed ASSERT in SetUp skips the test body, so no test runs with the handles still null.
  void SetUp() override {
    ASSERT_TRUE(session_.opened());
    ASSERT_TRUE(fx_.ready());
    app_ = fx_.window("app");
    child_ = fx_.window("child");
  }

  // The list holds app (row 0) and its child (row 1).
  void InspectApp() {
    // Writing the handle box is what refills the list; no button has to be pressed.
    SetControlText(mainwin::HandleEdit, HandleText(app_));
    ASSERT_EQ(2, session_.rows());
  }

  // Returns the boxes shown while the item ran, each as "caption|text"; an empty vector means the
  // copy was silent. A negative row right-clicks the empty part of the list, which leaves no row
  // selected.
  std::vector<std::string> CopyFromRow(int row, const char* item) {
    EXPECT_TRUE(BringToFront(session_.window()));
    const POINT at = row < 0 ? testsupport::EmptyListPoint() : testsupport::RowPoint(row);
    // The watcher has to exist before the click, so that a box the item opens is seen, and it is
    // stopped before its results are taken.
    BoxWatcher boxes;
    EXPECT_TRUE(RightClickAndChoose(at, "复制数据", item)) << item;
    boxes.Stop();
    return boxes.Take();
  }

  // A negative row clicks below the rows, which clears the selection.
  void ClickRow(int row) {
    EXPECT_TRUE(BringToFront(session_.window()));
    EXPECT_TRUE(testsupport::LeftClickAt(row < 0 ? testsupport::EmptyListPoint() : testsupport::RowPoint(row)));
  }

  // A press on "修改标题" (or the picture beside it); the boxes it showed.
  std::vector<std::string> PressModifyTitle(const Ctl& control = mainwin::ModifyTitleLabel) {
    EXPECT_TRUE(BringToFront(session_.window()));
    BoxWatcher boxes;
    EXPECT_TRUE(testsupport::LeftClickAt(testsupport::CentreOf(ControlHandle(control))));
    boxes.Stop();
    return boxes.Take();
  }

  // Points of the preview picture, which shows an image centred: its centre, a point
  // 70 pixels to the right (inside a 300-pixel-wide image, outside a 100-pixel one) and
  // a point near its corner that no image of these windows reaches.
  POINT PreviewPoint(int dx, int dy) const {
    POINT c = testsupport::CentreOf(ControlHandle(mainwin::Preview));
    return POINT{c.x + dx, c.y + dy};
  }
  POINT PreviewCentre() const { return PreviewPoint(0, 0); }
  POINT PreviewBeside() const { return PreviewPoint(70, 0); }
  // The largest image, 300 x 150, reaches 150 pixels sideways and 75 down from the centre, so
  // (290, 95) lies outside it both ways. The 100 x 50 one reaches only 50 sideways, which is why
  // the point at 70 tells the two apart.
  COLORREF PreviewBackground() const { return ScreenPixel(PreviewPoint(290, 95)); }

  // Members are destroyed in reverse order, so the fixture program goes before the main window
  // session does.
  MainWindowSession session_;
  FixtureProcess fx_{"operable"};
  HWND app_ = nullptr;
  HWND child_ = nullptr;
};

}  // namespace

TEST_F(ListRowActions, EachCopyPutsItsCellOfTheSelectedRowOnTheClipboard) {
  InspectApp();
  const std::string pid = std::to_string(fx_.pid());
  const struct {
    int row;
    const char* item;
    std::string expected;
  } cases[] = {
      {0, "复制句柄", HandleText(app_)},
      {0, "复制类名", "FixtureOperable"},
      {0, "复制标题", "Operable app"},
      {0, "复制进程", "fixture.exe"},
      {0, "复制  ID", pid},
      {0, "复制大小", "300 x 150"},
      {1, "复制句柄", HandleText(child_)},
      {1, "复制类名", "FixtureOperableChild"},
      {1, "复制标题", "Operable child"},
      // A child window's row has no process name nor path until a capture ends.
      {1, "复制进程", ""},
      {1, "复制  ID", pid},
      {1, "复制路径", ""},
      {1, "复制大小", "100 x 50"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + " " + c.item);
    // The marker makes a copy that writes nothing fail, which matters most for the cells whose
    // expected text is empty.
    ASSERT_TRUE(SetClipboardText("previous"));
    EXPECT_TRUE(CopyFromRow(c.row, c.item).empty());
    EXPECT_EQ(c.expected, ClipboardText());
  }
  ASSERT_TRUE(SetClipboardText("previous"));
  // Kept out of the table because a path is compared with SamePath and not character by character.
  CopyFromRow(0, "复制路径");
  EXPECT_TRUE(SamePath(testsupport::ProgramFolder() + "fixture.exe", ClipboardText())) << ClipboardText();
  // The title as the list shows it, not as the window has it now.
  SendMessageA(app_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("renamed since"));
  // The right-click does not refill the list, so the cell still holds the title read when the
  // window was inspected.
  CopyFromRow(0, "复制标题");
  EXPECT_EQ("Operable app", ClipboardText());
}

TEST_F(ListRowActions, WithNoRowSelectedEveryCopyPutsEmptyText) {
  InspectApp();
  for (const char* item : {"复制句柄", "复制类名", "复制标题", "复制进程", "复制  ID", "复制路径", "复制大小"}) {
    SCOPED_TRACE(item);
    // With the marker in place, an empty clipboard afterwards proves that empty text was written
    // and the copy was not just skipped.
    ASSERT_TRUE(SetClipboardText("previous"));
    EXPECT_TRUE(CopyFromRow(-1, item).empty());
    EXPECT_EQ(-1, ListViewSelectedIndex(mainwin::WindowList));
    EXPECT_EQ("", ClipboardText());
  }
}

TEST_F(ListRowActions, AClipboardHeldOpenElsewhereStaysAsItWas) {
  InspectApp();
  ASSERT_TRUE(SetClipboardText("previous"));
  {
    // The inner scope ends the hold before ClipboardText needs the clipboard. The empty result of
    // CopyFromRow shows that the failed copy raises no box.
    testsupport::ClipboardHeldElsewhere held;
    ASSERT_TRUE(held.held());
    EXPECT_TRUE(CopyFromRow(0, "复制句柄").empty());
  }
  EXPECT_EQ("previous", ClipboardText());
}

TEST_F(ListRowActions, ARowClickPreviewsThatWindowAndFillsTheTitleBoxOnly) {
  InspectApp();
  const ByteSet appSnapshot = WindowSnapshotBmp;
  // Waits for the wide image to cover this point; without that start, finding background here
  // after the click on the child would prove nothing.
  ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(PreviewBeside()) != PreviewBackground(); }))
      << "the inspected window's 300 x 150 image";
  // The cell now differs from the window's real title, so the title box reveals which of the two
  // it was filled from.
  ListViewSetItemText(mainwin::WindowList, 1, WindowListRow::kTitle, "as listed");
  ClickRow(1);
  ASSERT_EQ(1, ListViewSelectedIndex(mainwin::WindowList));
  const testsupport::BmpFile bmp = testsupport::ReadBmpFile(WindowSnapshotBmp);
  ASSERT_TRUE(bmp.valid);
  EXPECT_EQ(100, bmp.width);
  EXPECT_EQ(50, bmp.height);
  // The preview shows the child's 100 x 50 image (Wine prints no window of another
  // process, so its pixels are the blank bitmap's).
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(PreviewBeside()) == PreviewBackground(); }));
  // (50, 25) is the middle of the 100 x 50 bitmap, and a centred image puts that pixel at the
  // preview's centre.
  EXPECT_EQ(testsupport::PixelOf32BitBmp(WindowSnapshotBmp, 50, 25), AsRgb(ScreenPixel(PreviewCentre())));
  EXPECT_EQ("Operable child", GetControlText(mainwin::TitleEdit)) << "read from the window, not the list";
  // Nothing else moves: the handle box, the inspected window's state, the list.
  EXPECT_EQ(HandleText(app_), GetControlText(mainwin::HandleEdit));
  EXPECT_EQ("Operable app", InspectedWindowTitle);
  EXPECT_EQ("as listed", session_.cell(1, WindowListRow::kTitle));
  EXPECT_EQ(2, session_.rows());

  // A click where there is no row, and moving the selection with the keys, change nothing.
  const ByteSet childSnapshot = WindowSnapshotBmp;
  // Any refill of the box would overwrite this text, so finding it again shows that the click did
  // nothing.
  SetControlText(mainwin::TitleEdit, "typed");
  ClickRow(-1);
  EXPECT_EQ(-1, ListViewSelectedIndex(mainwin::WindowList));
  EXPECT_EQ(childSnapshot, WindowSnapshotBmp);
  EXPECT_EQ("typed", GetControlText(mainwin::TitleEdit));
  // Selects row 1 again so that the Up key has a row to move from. The click also refills the
  // title box, hence the marker is typed once more.
  ClickRow(1);
  SetControlText(mainwin::TitleEdit, "typed");
  testsupport::PressKey(VK_UP);
  // Waiting for the selection to reach row 0 makes sure the key was handled before the unchanged
  // state is checked.
  EXPECT_TRUE(PumpUntil([] { return ListViewSelectedIndex(mainwin::WindowList) == 0; }));
  EXPECT_EQ("typed", GetControlText(mainwin::TitleEdit));
  EXPECT_EQ(childSnapshot, WindowSnapshotBmp);
  // Shows that the comparison above could have failed: row 0 is selected now, yet the snapshot is
  // not the one taken of the app window.
  EXPECT_NE(appSnapshot, WindowSnapshotBmp);
}

TEST_F(ListRowActions, ARowClickOnAWindowThatClosedEmptiesThePreviewAndTheTitleBox) {
  InspectApp();
  ClickRow(1);
  // A snapshot must exist first, or the empty one checked later could simply have been empty all
  // along.
  ASSERT_FALSE(WindowSnapshotBmp.empty());
  // SendMessage returns only when the window has handled the close, so the next line can check at
  // once without pumping.
  SendMessageA(child_, WM_CLOSE, 0, 0);
  ASSERT_FALSE(IsWindow(child_));
  // Nothing has refilled the list, so row 1 still names the closed child.
  ClickRow(1);
  EXPECT_TRUE(WindowSnapshotBmp.empty());
  EXPECT_EQ("", GetControlText(mainwin::TitleEdit));
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(PreviewCentre()) == PreviewBackground(); }))
      << "no image in the preview";
}

TEST_F(ListRowActions, TheTitleChangeRetitlesTheWindowAndRereadsEveryRow) {
  InspectApp();
  // A frame on another window: the change repaints every window, which wipes it.
  HWND frameless = fx_.window("frameless");
  RECT frame{};
  GetWindowRect(frameless, &frame);
  const POINT edge{frame.left + 1, frame.top + 20};
  RedrawWindow(frameless, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(edge) == kFixtureBlue; }));
  ClickRow(0);
  ASSERT_EQ("Operable app", GetControlText(mainwin::TitleEdit));
  // Another program changed the child's title meanwhile; the list still shows the old one.
  SendMessageA(child_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("child renamed"));
  // Drawn after the click and checked just below, so that only the title changes in the loop are
  // left to wipe it.
  DrawWindowFrame(frameless, 5, {}, false);
  ASSERT_NE(kFixtureBlue, ScreenPixel(edge));
  // The empty string is an ordinary title here: it is written and shown in the cell like the
  // others, with no error box.
  const struct {
    const char* title;
    const Ctl& pressed;
  } changes[] = {
      {"新的标题 new", mainwin::ModifyTitleLabel},
      {"by the picture", mainwin::ModifyTitleIcon},
      {"", mainwin::ModifyTitleLabel},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.title);
    SetControlText(mainwin::TitleEdit, c.title);
    EXPECT_TRUE(PressModifyTitle(c.pressed).empty());
    EXPECT_EQ(c.title, testsupport::TextOf(app_));
    EXPECT_EQ(c.title, session_.cell(0, WindowListRow::kTitle));
    // The child is not the selected row, so its new title can only come from rereading the whole
    // list.
    EXPECT_EQ("child renamed", session_.cell(1, WindowListRow::kTitle));
  }
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(edge) == kFixtureBlue; }))
      << "every window repainted";
}

TEST_F(ListRowActions, TheTitleTypedInTheBoxIsTheTitleWritten) {
  InspectApp();
  ClickRow(0);
  ASSERT_TRUE(testsupport::LeftClickAt(testsupport::CentreOf(ControlHandle(mainwin::TitleEdit))));
  // Keystrokes go to the focused control, so typing has to wait until the click has moved the
  // focus.
  ASSERT_TRUE(PumpUntil([] { return GetFocus() == ControlHandle(mainwin::TitleEdit); }));
  // 0 to -1 selects the whole text, so the first character typed replaces "Operable app" instead
  // of adding to it.
  SendMessageA(ControlHandle(mainwin::TitleEdit), EM_SETSEL, 0, -1);
  testsupport::TypeAscii("typed 42");
  ASSERT_TRUE(PumpUntil([] { return GetControlText(mainwin::TitleEdit) == "typed 42"; }))
      << GetControlText(mainwin::TitleEdit);
  EXPECT_TRUE(PressModifyTitle().empty());
  EXPECT_EQ("typed 42", testsupport::TextOf(app_));
}

TEST_F(ListRowActions, ARefusedOrImpossibleTitleChangeSaysSoAndChangesNoCell) {
  HWND stubborn = fx_.window("stubborn");
  HWND frameless = fx_.window("frameless");
  const struct {
    const char* what;
    HWND window;
    // Runs after the row click, because the click has to read the title while the window still
    // exists.
    std::function<void()> before;
  } cases[] = {
      {"refused", stubborn, [] {}},
      {"closed", frameless, [&] { SendMessageA(frameless, WM_CLOSE, 0, 0); }},
      // The handle that SendMessage takes for "every top-level window".
      {"broadcast", HWND_BROADCAST, [] {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetControlText(mainwin::HandleEdit, HandleText(c.window));
    ClickRow(0);
    const std::string title = GetControlText(mainwin::TitleEdit);
    ListViewSetItemText(mainwin::WindowList, 0, WindowListRow::kTitle, "as listed");
    c.before();
    // Written after the click, which would otherwise overwrite it with the window's own title.
    SetControlText(mainwin::TitleEdit, "not taken");
    EXPECT_EQ(std::vector<std::string>{"信息：|修改失败"}, PressModifyTitle());
    EXPECT_EQ("as listed", session_.cell(0, WindowListRow::kTitle));
    if (IsWindow(c.window)) {
      EXPECT_EQ(title, testsupport::TextOf(c.window));
    }
    // A title sent to every top-level window would have reached this one too.
    EXPECT_EQ("Operable app", testsupport::TextOf(app_));
  }
}

TEST_F(ListRowActions, ATitleChangeForAThreadThatDoesNotAnswerGivesUpInsteadOfWaiting) {
  InspectApp();
  ClickRow(0);
  UniqueHandle thread(OpenThread(THREAD_SUSPEND_RESUME, FALSE, static_cast<DWORD>(fx_.number("thread"))));
  ASSERT_TRUE(thread);
  // SuspendThread returns the previous count, so 0 means the thread was running and is now
  // suspended exactly once.
  ASSERT_EQ(0u, SuspendThread(thread.get()));
  SetControlText(mainwin::TitleEdit, "while suspended");
  const DWORD start = GetTickCount();
  EXPECT_EQ(std::vector<std::string>{"信息：|修改失败"}, PressModifyTitle());
  // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x00000100
  // gives 0x200, or 512 ms.
  EXPECT_LT(GetTickCount() - start, 2000u);
  // The checks since the suspension are EXPECTs, which do not leave the test, so this line is
  // reached even when one fails and the fixture's thread runs again.
  ResumeThread(thread.get());
}

TEST_F(ListRowActions, WithNoRowSelectedTheTitleChangeDoesNothing) {
  InspectApp();
  ClickRow(-1);
  ASSERT_EQ(-1, ListViewSelectedIndex(mainwin::WindowList));
  ListViewSetItemText(mainwin::WindowList, 0, WindowListRow::kTitle, "as listed");
  SetControlText(mainwin::TitleEdit, "nobody's title");
  for (const Ctl& pressed : {mainwin::ModifyTitleLabel, mainwin::ModifyTitleIcon}) {
    // No box at all, unlike a refused change: without a selected row there is nothing to report as
    // failed.
    EXPECT_TRUE(PressModifyTitle(pressed).empty());
    EXPECT_EQ("as listed", session_.cell(0, WindowListRow::kTitle));
    EXPECT_EQ("Operable app", testsupport::TextOf(app_));
  }
}
