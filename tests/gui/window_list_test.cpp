// The inspected window and the window list, with MainWindow open in the test process:
// every kind of row in its order, for each shape of window family the fixture makes.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/text.h"
#include "inspector/globals.h"
#include "inspector/main_window.h"
#include "inspector/title_change.h"
#include "inspector/window_list.h"
#include "inspector/window_queries.h"
#include "support/bmp_reader.h"
#include "support/fixture_client.h"
#include "support/main_window_session.h"
#include "support/painted_pixels.h"
#include "system/waits.h"

using namespace tarvik;
using testsupport::FixtureProcess;
using testsupport::HandleText;
using testsupport::MainWindowSession;
using testsupport::ProgramFolder;
using testsupport::ProgramPath;
using testsupport::PumpUntil;
using testsupport::SamePath;

namespace {

const char kLongClass[] = "FixtureClassNameThatIsLongerThanFiftyBytes_0123456789abcdefg";
const char kGbkClass[] = "\x81\x41" "Fixture";

// What the fixture's family scenario makes, as every row must show it.
struct Known {
  const char* key;
  const char* className;
  const char* title;
  const char* size;
  bool shown;
};
const Known kFamily[] = {
    {"top", "FixtureTop", "Family top", "300 x 200", true},
    {"child1", "FixtureChild", "Child one", "200 x 150", true},
    {"child11", "FixtureChild", "Child one-one", "150 x 100", true},
    {"child111", "FixtureLeaf", "", "80 x 40", true},
    {"child2", kGbkClass, "Child two", "50 x 50", false},
    {"popup", "FixturePopup", "中文标题", "120 x 80", true},
    {"popupchild", "FixtureChild", "Popup child", "40 x 30", true},
    {"hidden", "FixtureHidden", "Hidden top", "90 x 60", false},
    {"longclass", kLongClass, "Long class", "70 x 40", true},
    {"plain", "FixturePlain", "中文标题 plain", "100 x 50", true},
};

const Known& Describe(const std::string& key) {
  for (const Known& k : kFamily)
    if (key == k.key) return k;
  ADD_FAILURE() << "unknown window " << key;
  return kFamily[0];
}

class WindowList : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(session_.opened()); }

  void Type(const std::string& text) { SetControlText(mainwin::HandleEdit, text); }

  // Checks every cell of a row that names another window than the inspected one.
  void ExpectRelativeRow(int row, const char* relation, const std::string& key, const FixtureProcess& fx) {
    SCOPED_TRACE("row " + std::to_string(row) + " " + key);
    const Known& k = Describe(key);
    EXPECT_EQ(ToText(row + 1), session_.cell(row, WindowListRow::kNumber));
    EXPECT_EQ(HandleText(fx.window(key)), session_.cell(row, WindowListRow::kHandle));
    EXPECT_EQ(relation, session_.cell(row, WindowListRow::kRelation));
    EXPECT_EQ(k.className, session_.cell(row, WindowListRow::kClassName));
    EXPECT_EQ(k.title, session_.cell(row, WindowListRow::kTitle));
    EXPECT_EQ("", session_.cell(row, WindowListRow::kProcessName));
    EXPECT_EQ(ToText(static_cast<int>(fx.pid())), session_.cell(row, WindowListRow::kProcessId));
    EXPECT_EQ("", session_.cell(row, WindowListRow::kProcessPath));
    EXPECT_EQ(k.size, session_.cell(row, WindowListRow::kSize));
    EXPECT_EQ(k.shown ? "显示" : "隐藏", session_.cell(row, WindowListRow::kState));
  }

  void ExpectOwnRow(const std::string& typed, const std::string& key, const FixtureProcess& fx) {
    SCOPED_TRACE("own row " + key);
    const Known& k = Describe(key);
    EXPECT_EQ("1", session_.cell(0, WindowListRow::kNumber));
    EXPECT_EQ(typed, session_.cell(0, WindowListRow::kHandle));
    EXPECT_EQ("当前捕获到的窗口", session_.cell(0, WindowListRow::kRelation));
    EXPECT_EQ(k.className, session_.cell(0, WindowListRow::kClassName));
    EXPECT_EQ(k.title, session_.cell(0, WindowListRow::kTitle));
    EXPECT_EQ("fixture.exe", session_.cell(0, WindowListRow::kProcessName));
    EXPECT_EQ(ToText(static_cast<int>(fx.pid())), session_.cell(0, WindowListRow::kProcessId));
    EXPECT_TRUE(SamePath(ProgramFolder() + "fixture.exe", session_.cell(0, WindowListRow::kProcessPath)))
        << session_.cell(0, WindowListRow::kProcessPath);
    EXPECT_EQ(k.size, session_.cell(0, WindowListRow::kSize));
    EXPECT_EQ(k.shown ? "显示" : "隐藏", session_.cell(0, WindowListRow::kState));
  }

  MainWindowSession session_;
};

}  // namespace

TEST_F(WindowList, OwnRowThenParentsNearestFirstThenTheRootOwnersDescendants) {
  FixtureProcess fx("family");
  ASSERT_TRUE(fx.ready());
  struct Case {
    const char* inspected;
    std::vector<const char*> parents;
    std::vector<const char*> descendants;
  };
  const std::vector<const char*> topsChildren = {"child1", "child11", "child111", "child2"};
  const Case cases[] = {
      {"top", {}, topsChildren},
      {"child111", {"child11", "child1", "top"}, topsChildren},
      {"child2", {"top"}, topsChildren},
      // An owned pop-up: its owner is its parent, and it is no descendant of its root.
      {"popup", {"top"}, topsChildren},
      {"popupchild", {"popup", "top"}, topsChildren},
      {"hidden", {}, {}},
      {"longclass", {}, {}},
      {"plain", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inspected);
    const std::string typed = HandleText(fx.window(c.inspected));
    Type(typed);
    ASSERT_EQ(static_cast<int>(1 + c.parents.size() + c.descendants.size()), session_.rows());
    ExpectOwnRow(typed, c.inspected, fx);
    int row = 1;
    for (const char* p : c.parents) ExpectRelativeRow(row++, "窗口句柄的父窗口", p, fx);
    for (const char* d : c.descendants) ExpectRelativeRow(row++, "祖句柄下的子窗口", d, fx);
  }
}

TEST_F(WindowList, RefreshKeepsTheInspectedWindowsStateAndSnapshot) {
  FixtureProcess fx("family");
  ASSERT_TRUE(fx.ready());
  Type(HandleText(fx.window("popup")));
  EXPECT_EQ("120 x 80", InspectedWindowSize);
  EXPECT_EQ("FixturePopup", InspectedWindowClass);
  EXPECT_EQ("中文标题", InspectedWindowTitle);
  EXPECT_EQ("fixture.exe", InspectedProcessName);
  EXPECT_EQ(ToText(static_cast<int>(fx.pid())), InspectedProcessIdText);
  EXPECT_TRUE(SamePath(ProgramFolder() + "fixture.exe", InspectedProcessPath));
  ASSERT_GE(WindowSnapshotBmp.size(), 54u);
  EXPECT_EQ(120, WindowSnapshotBmp[18] | (WindowSnapshotBmp[19] << 8));
  EXPECT_EQ(80, WindowSnapshotBmp[22] | (WindowSnapshotBmp[23] << 8));
  // A child window is not in the top-level table: its name comes from its process ID.
  Type(HandleText(fx.window("child11")));
  EXPECT_EQ("fixture.exe", InspectedProcessName);
  EXPECT_EQ("FixtureChild", InspectedWindowClass);
}

TEST_F(WindowList, AHandleThatIsNoWindowGivesOneRowOfProcessZero) {
  HWND gone = CreateWindowExA(0, "STATIC", "gone", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  for (const std::string& typed : {std::string("0"), std::string(""), HandleText(gone)}) {
    SCOPED_TRACE("typed '" + typed + "'");
    Type(typed);
    ASSERT_EQ(1, session_.rows());
    EXPECT_EQ(typed, session_.cell(0, WindowListRow::kHandle));
    EXPECT_EQ("当前捕获到的窗口", session_.cell(0, WindowListRow::kRelation));
    EXPECT_EQ("", session_.cell(0, WindowListRow::kClassName));
    EXPECT_EQ("", session_.cell(0, WindowListRow::kTitle));
    EXPECT_EQ("0", session_.cell(0, WindowListRow::kProcessId));
    // A module snapshot of process 0 is one of this process.
    EXPECT_TRUE(SamePath(ProgramPath(), session_.cell(0, WindowListRow::kProcessPath)))
        << session_.cell(0, WindowListRow::kProcessPath);
    EXPECT_EQ("0 x 0", session_.cell(0, WindowListRow::kSize));
    EXPECT_EQ("隐藏", session_.cell(0, WindowListRow::kState));
    EXPECT_TRUE(WindowSnapshotBmp.empty());
  }
}

TEST_F(WindowList, AnyTextInTheHandleBoxRefreshesAndIsKeptCharacterForCharacter) {
  FixtureProcess fx("family");
  ASSERT_TRUE(fx.ready());
  const std::string top = HandleText(fx.window("top"));
  std::string fullWidth;
  for (char d : top) fullWidth += std::string("\xA3") + static_cast<char>(d + 0x80);
  struct Case {
    std::string typed;
    const char* inspected;  // nullptr: no window
  };
  const Case cases[] = {
      {"", nullptr},
      {"-1", nullptr},
      {"+007", nullptr},
      {"0x10", nullptr},
      {"1234567890123456789012345678901234567890", nullptr},
      {"中文文字", nullptr},
      {"-", nullptr},
      {"000" + top, "top"},
      {"+" + top, "top"},
      {fullWidth, "top"},
      {top + "abc", "top"},
      {" " + top, "top"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("typed '" + c.typed + "'");
    Type(c.typed);
    ASSERT_GE(session_.rows(), 1);
    EXPECT_EQ(c.typed, session_.cell(0, WindowListRow::kHandle));
    if (c.inspected) {
      EXPECT_EQ(5, session_.rows());
      EXPECT_EQ("FixtureTop", session_.cell(0, WindowListRow::kClassName));
      // Only the own row keeps the text as typed; every other handle cell is plain.
      EXPECT_EQ(HandleText(fx.window("child1")), session_.cell(1, WindowListRow::kHandle));
    } else {
      EXPECT_EQ(1, session_.rows());
      EXPECT_EQ("0", session_.cell(0, WindowListRow::kProcessId));
    }
  }
}

TEST_F(WindowList, AChainOfMoreThanAHundredParentsGivesExactlyAHundredParentRows) {
  FixtureProcess fx("chain");
  ASSERT_TRUE(fx.ready());
  Type(HandleText(fx.window("link104")));
  ASSERT_EQ(1 + 100 + 1, session_.rows());
  for (int i = 1; i <= 100; ++i) {
    EXPECT_EQ("窗口句柄的父窗口", session_.cell(i, WindowListRow::kRelation)) << i;
    EXPECT_EQ(HandleText(fx.window(("link" + std::to_string(104 - i)).c_str())), session_.cell(i, WindowListRow::kHandle))
        << i;
  }
  EXPECT_EQ("Chain 4", session_.cell(100, WindowListRow::kTitle));
  EXPECT_EQ("祖句柄下的子窗口", session_.cell(101, WindowListRow::kRelation));
  EXPECT_EQ(HandleText(fx.window("rootchild")), session_.cell(101, WindowListRow::kHandle));
  EXPECT_EQ("102", session_.cell(101, WindowListRow::kNumber));
  // One link short of the limit: every parent is listed, the root among them.
  Type(HandleText(fx.window("link100")));
  ASSERT_EQ(1 + 100 + 1, session_.rows());
  EXPECT_EQ(HandleText(fx.window("link0")), session_.cell(100, WindowListRow::kHandle));
  Type(HandleText(fx.window("link99")));
  EXPECT_EQ(1 + 99 + 1, session_.rows());
}

TEST_F(WindowList, ProcessColumnsGetPathsEverywhereAndNamesOnlyOnTopLevelRows) {
  FixtureProcess fx("family");
  ASSERT_TRUE(fx.ready());
  Type(HandleText(fx.window("popupchild")));
  // popupchild, popup, top, then the four children of top.
  ASSERT_EQ(7, session_.rows());
  RefreshProcessColumns();
  const bool topLevel[] = {false, true, true, false, false, false, false};
  for (int row = 0; row < 7; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(topLevel[row] ? "fixture.exe" : "", session_.cell(row, WindowListRow::kProcessName));
    EXPECT_TRUE(SamePath(ProgramFolder() + "fixture.exe", session_.cell(row, WindowListRow::kProcessPath)))
        << session_.cell(row, WindowListRow::kProcessPath);
  }
  // A row whose window is gone by then gets empty cells.
  Type(HandleText(fx.window("top")));
  HWND top = fx.window("top");
  fx.End();
  ASSERT_FALSE(IsWindow(top));
  RefreshProcessColumns();
  for (int row = 0; row < session_.rows(); ++row) {
    EXPECT_EQ("", session_.cell(row, WindowListRow::kProcessName));
    EXPECT_EQ("", session_.cell(row, WindowListRow::kProcessPath));
  }
}

TEST_F(WindowList, ClosingTheWindowWhileProcessColumnsAreFilledEndsTheFillQuietly) {
  FixtureProcess fx("family");
  ASSERT_TRUE(fx.ready());
  Type(HandleText(fx.window("child111")));
  ASSERT_EQ(8, session_.rows());
  // Pending messages are dispatched from the first row on: the close arrives there.
  PostMessageA(session_.window(), WM_CLOSE, 0, 0);
  RefreshProcessColumns();
  EXPECT_FALSE(IsWindowOpen(WindowId::Main));
}

TEST_F(WindowList, AWindowWhoseThreadDoesNotAnswerStillRefreshesInBoundedTime) {
  FixtureProcess fx("hung");
  ASSERT_TRUE(fx.ready());
  const DWORD start = GetTickCount();
  Type(HandleText(fx.window("hung")));
  const DWORD took = GetTickCount() - start;
  // A snapshot and a title asked of it: each waits at most kWindowAnswerTimeoutMs.
  EXPECT_LT(took, 4 * kWindowAnswerTimeoutMs + 1000) << took;
  ASSERT_EQ(1, session_.rows());
  EXPECT_EQ("", session_.cell(0, WindowListRow::kTitle));
  EXPECT_EQ("FixtureHung", session_.cell(0, WindowListRow::kClassName));
  EXPECT_EQ("120 x 60", session_.cell(0, WindowListRow::kSize));
  EXPECT_TRUE(WindowSnapshotBmp.empty());
  // The process columns ask nothing of the window itself.
  const DWORD columnsStart = GetTickCount();
  RefreshProcessColumns();
  EXPECT_LT(GetTickCount() - columnsStart, 2000u);
  EXPECT_EQ("fixture.exe", session_.cell(0, WindowListRow::kProcessName));
}

TEST_F(WindowList, WindowsDestroyedWhileTheListIsFilledGiveEmptyOrZeroCells) {
  FixtureProcess fx("vanishing");
  ASSERT_TRUE(fx.ready());
  // The trigger destroys the victims when its title is read for its own row, after the
  // descendants were enumerated and before their rows are filled.
  Type(HandleText(fx.window("top")));
  ASSERT_EQ(5, session_.rows());
  EXPECT_EQ(HandleText(fx.window("trigger")), session_.cell(1, WindowListRow::kHandle));
  EXPECT_EQ("Trigger", session_.cell(1, WindowListRow::kTitle));
  for (int row = 2; row < 5; ++row) {
    SCOPED_TRACE(row);
    HWND victim = fx.window(("victim" + std::to_string(row - 1)).c_str());
    EXPECT_FALSE(IsWindow(victim));
    EXPECT_EQ(HandleText(victim), session_.cell(row, WindowListRow::kHandle));
    EXPECT_EQ("祖句柄下的子窗口", session_.cell(row, WindowListRow::kRelation));
    EXPECT_EQ("", session_.cell(row, WindowListRow::kClassName));
    EXPECT_EQ("", session_.cell(row, WindowListRow::kTitle));
    EXPECT_EQ("0", session_.cell(row, WindowListRow::kProcessId));
    EXPECT_EQ("0 x 0", session_.cell(row, WindowListRow::kSize));
    EXPECT_EQ("隐藏", session_.cell(row, WindowListRow::kState));
  }
}

TEST_F(WindowList, EachJobOverManyWindowsOfAThreadThatAnswersSlowlyOrHardlyEndsWithinItsBound) {
  // A thread that reads a message only every few seconds is never counted as hung, and
  // one whose windows take 100 ms over each text message answers every time: asked
  // once per window, the 200 children would hold the program for a minute or more.
  struct Case {
    const char* scenario;
    DWORD refreshBoundMs;
    const char* ownTitle;
    const char* firstChildTitle;
  };
  const Case cases[] = {
      {"sluggish", 1500, "", ""},
      // Read until the job's waits reach their bound; the rest are left empty.
      {"slow_text", kJobWaitBudgetMs + 1000, "Slow top", "Slow child 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    FixtureProcess fx(c.scenario, {"200"});
    ASSERT_TRUE(fx.ready());
    DWORD start = GetTickCount();
    Type(HandleText(fx.window("top")));
    const DWORD refresh = GetTickCount() - start;
    EXPECT_LT(refresh, c.refreshBoundMs);
    ASSERT_EQ(201, session_.rows());
    EXPECT_EQ(c.ownTitle, session_.cell(0, WindowListRow::kTitle));
    EXPECT_EQ(c.firstChildTitle, session_.cell(1, WindowListRow::kTitle));
    EXPECT_EQ("", session_.cell(200, WindowListRow::kTitle));
    for (int row = 0; row < 201; ++row) EXPECT_EQ(fx.value("class"), session_.cell(row, WindowListRow::kClassName));
    EXPECT_EQ("300 x 100", session_.cell(0, WindowListRow::kSize));
    // The title column read again is a job of its own, bounded alike.
    start = GetTickCount();
    RefreshTitleColumn();
    EXPECT_LT(GetTickCount() - start, c.refreshBoundMs);
    EXPECT_EQ("", session_.cell(200, WindowListRow::kTitle));
    // The process columns ask nothing of the windows.
    start = GetTickCount();
    RefreshProcessColumns();
    EXPECT_LT(GetTickCount() - start, 1000u);
    EXPECT_EQ("fixture.exe", session_.cell(0, WindowListRow::kProcessName));
    EXPECT_TRUE(SamePath(ProgramFolder() + "fixture.exe", session_.cell(200, WindowListRow::kProcessPath)));
  }
}

TEST_F(WindowList, EveryRowsStateIsWhetherItsWindowIsShownHiddenParentsIncluded) {
  // Hidden children, and a hidden group whose children keep their visible style.
  FixtureProcess fx("crowd", {"300"});
  ASSERT_TRUE(fx.ready());
  Type(HandleText(fx.window("leaf")));
  ASSERT_EQ(303, session_.rows());
  int shown = 0, hidden = 0;
  for (int row = 0; row < session_.rows(); ++row) {
    SCOPED_TRACE(row);
    HWND window = HandleFromText(session_.cell(row, WindowListRow::kHandle));
    const bool visible = IsWindowVisible(window) != 0;
    (visible ? shown : hidden)++;
    EXPECT_EQ(visible ? "显示" : "隐藏", session_.cell(row, WindowListRow::kState));
    EXPECT_EQ(GetWindowTitle(window), session_.cell(row, WindowListRow::kTitle));
  }
  EXPECT_GT(hidden, 100);
  EXPECT_GT(shown, 100);
}

TEST_F(WindowList, AHandleTypedWhileTheProcessColumnsAreFilledStopsTheirWritingIntoTheNewRows) {
  FixtureProcess fx("crowd", {"300"});
  ASSERT_TRUE(fx.ready());
  const std::string top = HandleText(fx.window("top"));
  Type(top);
  ASSERT_EQ(301, session_.rows());
  // A zero typed before the handle names the same window: the list is filled anew with
  // the same rows, whose process cells a refresh leaves empty but for its own row.
  HWND edit = ControlHandle(mainwin::HandleEdit);
  PostMessageA(edit, EM_SETSEL, 0, 0);
  PostMessageA(edit, WM_CHAR, '0', 1);
  RefreshProcessColumns();
  ASSERT_EQ("0" + top, session_.cell(0, WindowListRow::kHandle));
  ASSERT_EQ(301, session_.rows());
  EXPECT_TRUE(SamePath(ProgramFolder() + "fixture.exe", session_.cell(0, WindowListRow::kProcessPath)));
  int written = 0;
  for (int row = 1; row < 301; ++row)
    if (!session_.cell(row, WindowListRow::kProcessName).empty() ||
        !session_.cell(row, WindowListRow::kProcessPath).empty())
      ++written;
  EXPECT_EQ(0, written);
}

namespace {

// Closes MainWindow from a timer once the process columns are under way, and notes how
// many rows had their path by then.
int g_pathsAtClose = -1;

void CALLBACK CloseOnceUnderWay(HWND, UINT, UINT_PTR timer, DWORD) {
  // The rows are written in order, the first after the first messages were taken.
  if (!IsWindowOpen(WindowId::Main) || ListViewGetItemText(mainwin::WindowList, 1, WindowListRow::kProcessPath).empty())
    return;
  KillTimer(nullptr, timer);
  int paths = 0;
  for (int row = 0; row < ListViewItemCount(mainwin::WindowList); ++row)
    if (!ListViewGetItemText(mainwin::WindowList, row, WindowListRow::kProcessPath).empty()) ++paths;
  g_pathsAtClose = paths;
  PostMessageA(WindowHandle(WindowId::Main), WM_CLOSE, 0, 0);
}

}  // namespace

TEST_F(WindowList, ClosingTheWindowHalfwayThroughALongFillOfTheProcessColumnsEndsItQuietly) {
  FixtureProcess fx("crowd", {"3000"}, 60000);
  ASSERT_TRUE(fx.ready());
  Type(HandleText(fx.window("top")));
  const int rows = session_.rows();
  ASSERT_EQ(3001, rows);
  // The own row's path stems from the refresh: only the rows after it tell.
  g_pathsAtClose = -1;
  ListViewSetItemText(mainwin::WindowList, 0, WindowListRow::kProcessPath, "");
  const UINT_PTR timer = SetTimer(nullptr, 0, 10, CloseOnceUnderWay);
  RefreshProcessColumns();
  KillTimer(nullptr, timer);
  EXPECT_FALSE(IsWindowOpen(WindowId::Main));
  EXPECT_GT(g_pathsAtClose, 0);
  EXPECT_LT(g_pathsAtClose, rows);
}

TEST_F(WindowList, WindowsThatAnswerJustInTimeOrClaimLongTextsHoldARefreshNoLongerThanTheJobBudget) {
  // Each hostile crowd against its floor: the same refresh over windows that answer at
  // once with the same texts. A window that takes a little under any one time-out, over
  // and over, or that makes each row cost a huge buffer, must not add more than the job's
  // budget; the floor's windows keep every title.
  struct Case {
    std::vector<std::string> hostile;
    std::vector<std::string> floor;
    bool titlesKept;  // the hostile children still show their real titles
  };
  const Case cases[] = {
      {{"6000", "busy", "1500"}, {"6000", "busy", "0"}, false},
      // Slower by a little, but by more than half a round trip of its own.
      {{"3000", "busy", "500"}, {"3000", "busy", "0"}, false},
      {{"300", "claim"}, {"300", "long"}, true},
      {{"300", "fill"}, {"300", "long"}, false},
  };
  const auto refresh = [&](const FixtureProcess& fx) {
    const DWORD start = GetTickCount();
    Type(HandleText(fx.window("top")));
    return GetTickCount() - start;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hostile[0] + " " + c.hostile[1]);
    const int children = std::stoi(c.floor[0]);
    DWORD floorMs = 0;
    {
      FixtureProcess fx("text_crowd", c.floor, 60000);
      ASSERT_TRUE(fx.ready());
      floorMs = refresh(fx);
      ASSERT_EQ(children + 1, session_.rows());
      EXPECT_EQ("Text crowd", session_.cell(0, WindowListRow::kTitle));
      for (int i = 0; i < children; ++i)
        ASSERT_EQ(fx.value("title" + std::to_string(i)), session_.cell(i + 1, WindowListRow::kTitle)) << i;
    }
    FixtureProcess fx("text_crowd", c.hostile, 60000);
    ASSERT_TRUE(fx.ready());
    const DWORD hostileMs = refresh(fx);
    EXPECT_LE(hostileMs, floorMs + kJobWaitBudgetMs + 250) << "floor " << floorMs;
    ASSERT_EQ(children + 1, session_.rows());
    if (c.titlesKept) {
      for (int i = 0; i < children; ++i)
        ASSERT_EQ(fx.value("title" + std::to_string(i)), session_.cell(i + 1, WindowListRow::kTitle)) << i;
    }
  }
}

TEST_F(WindowList, ARowClickedOnAWindowThatFillsEveryBufferSlowlyWaitsNoLongerThanOneThreadsShare) {
  // Each answer comes just inside one time-out and fills the buffer it is given, so a
  // title read would ask again and again with more room: the click's waits together
  // are bounded as a refresh's are.
  FixtureProcess fx("text_crowd", {"1", "fill", "200000"}, 60000);
  ASSERT_TRUE(fx.ready());
  Type(HandleText(session_.window()));
  ListViewSetItemText(mainwin::WindowList, 0, WindowListRow::kHandle, HandleText(fx.window("child0")));
  ListViewSelectRow(mainwin::WindowList, 0);
  const DWORD start = GetTickCount();
  OnWindowListClicked(EventArgs());
  EXPECT_LE(GetTickCount() - start, kBoundedCallMs + kThreadShareMs + 200);
}

namespace {

INT_PTR NullsAsked(HWND w) { return reinterpret_cast<INT_PTR>(GetPropA(w, "FixtureNullsAsked")); }

}  // namespace

TEST_F(WindowList, AnInspectionOvertakenWhileItWaitsShowsNothingOfItsWindow) {
  // While an inspection waits for the late window's thread, another program writes the
  // prompt window's handle into the box: that inspection runs inside the waiting one,
  // and what is shown afterwards must all be of the prompt window.
  FixtureProcess fx("late_null");
  ASSERT_TRUE(fx.ready());
  HWND late = fx.window("late");
  HWND prompt = fx.window("prompt");
  const std::string promptText = HandleText(prompt);
  const auto overtakenDuring = [&](const std::function<void()>& inspect) {
    const INT_PTR asked = NullsAsked(late);
    std::atomic<bool> written{false};
    std::thread writer([&] {
      testsupport::PollUntil([&] { return NullsAsked(late) > asked; });
      SendMessageA(ControlHandle(mainwin::HandleEdit), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(promptText.c_str()));
      written = true;
    });
    inspect();
    EXPECT_TRUE(PumpUntil([&] { return written.load(); }));
    writer.join();
  };
  const struct {
    const char* name;
    std::function<void()> inspect;
  } cases[] = {
      {"the box written", [&] { Type(HandleText(late)); }},
      {"a row clicked",
       [&] {
         ListViewSetItemText(mainwin::WindowList, 0, WindowListRow::kHandle, HandleText(late));
         ListViewSelectRow(mainwin::WindowList, 0);
         OnWindowListClicked(EventArgs());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Type(HandleText(session_.window()));
    SetControlText(mainwin::TitleEdit, "");
    overtakenDuring(c.inspect);
    EXPECT_EQ(promptText, GetControlText(mainwin::HandleEdit));
    EXPECT_EQ(promptText, session_.cell(0, WindowListRow::kHandle));
    EXPECT_EQ("400 x 60", session_.cell(0, WindowListRow::kSize));
    EXPECT_EQ("", GetControlText(mainwin::TitleEdit)) << "no title of the late window";
    // The snapshot, which the preview and the snapshot window show, is the prompt
    // window's: 400 x 60, not the late one's 200 x 100.
    const testsupport::BmpFile snapshot = testsupport::ReadBmpFile(WindowSnapshotBmp);
    ASSERT_TRUE(snapshot.valid);
    EXPECT_EQ(400, snapshot.width);
    EXPECT_EQ(60, std::abs(snapshot.height));
    const testsupport::PaintedPixels preview(ControlHandle(mainwin::Preview));
    const int cx = preview.width / 2, cy = preview.height / 2;
    const COLORREF white = RGB(255, 255, 255);
    EXPECT_NE(white, preview.at(cx - 150, cy)) << "inside 400 x 60 only";
    EXPECT_EQ(white, preview.at(cx, cy - 40)) << "inside 200 x 100 only";
  }
}
