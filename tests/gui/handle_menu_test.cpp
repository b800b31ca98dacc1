// The handle menu's window operations on another program's windows, chosen as a user
// chooses them: a right-click on a row of the window list, then the item with the keys.
// Every effect is read back from the system.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "inspector/main_window.h"
#include "inspector/probe.h"
#include "inspector/viewer_windows.h"
#include "inspector/window_list.h"
#include "inspector/window_operations.h"
#include "inspector/window_queries.h"
#include "support/fixture_client.h"
#include "support/handle_counts.h"
#include "support/handle_menu_driver.h"
#include "support/main_window_session.h"
#include "support/screen.h"
#include "support/transparency_slider.h"
#include "system/waits.h"
#include "system/handles.h"

using namespace tarvik;
using testsupport::BoxWatcher;
using testsupport::BringToFront;
using testsupport::CaughtUp;
using testsupport::FixtureProcess;
using testsupport::FocusSlider;
using testsupport::HandleText;
using testsupport::MainWindowSession;
using testsupport::PumpUntil;
using testsupport::RightClickAndChoose;
using testsupport::ScreenPixel;
using testsupport::SliderPosition;

namespace {

bool Topmost(HWND w) { return (GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

// The previous suspend count of a thread, read by suspending and resuming it once.
int SuspendCountOf(DWORD threadId) {
  UniqueHandle t(OpenThread(THREAD_SUSPEND_RESUME, FALSE, threadId));
  if (!t) return -1;
  const DWORD previous = SuspendThread(t.get());
  ResumeThread(t.get());
  return static_cast<int>(previous);
}

// The window's region type and bounding box; NULLREGION-like 0 when it has none.
struct Region {
  int type = 0;
  RECT box{0, 0, 0, 0};
  bool corner = false;  // whether the region holds its (1, 1) point
};
Region RegionOf(HWND w) {
  Region r;
  GdiObject<HRGN> rgn(CreateRectRgn(0, 0, 0, 0));
  r.type = GetWindowRgn(w, rgn.get());
  if (r.type == SIMPLEREGION || r.type == COMPLEXREGION) {
    GetRgnBox(rgn.get(), &r.box);
    r.corner = PtInRegion(rgn.get(), 1, 1) != FALSE;
  }
  return r;
}

// How long one item, a slider move, a title change or a probe release may keep the
// program from its input. Waiting on the window's thread instead would take the
// fixture's whole sleep (1.5 s or more), or until the watchdog lets a suspended thread
// run again.
constexpr DWORD kPromptMs = 1000;

// Lets a suspended thread run again should the test wait on it after all, so that the
// test fails instead of hanging.
class Watchdog {
 public:
  explicit Watchdog(DWORD threadId)
      : thread_([this, threadId] {
          if (testsupport::PollUntil([this] { return stop_.load(); }, 15000)) return;
          UniqueHandle t(OpenThread(THREAD_SUSPEND_RESUME, FALSE, threadId));
          while (static_cast<int>(ResumeThread(t.get())) > 0) {
          }
        }) {}
  ~Watchdog() {
    stop_ = true;
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Moves the focused slider with a key; the milliseconds until its handler had run.
DWORD MoveSlider(WORD key) {
  const int before = SliderPosition();
  const DWORD start = GetTickCount();
  testsupport::PressKey(key);
  EXPECT_TRUE(PumpUntil([&] { return SliderPosition() != before; }));
  return GetTickCount() - start;
}

// A press on "修改标题"; the boxes it showed and, in ms, how long it took.
std::vector<std::string> PressModifyTitle(HWND main, DWORD& ms) {
  EXPECT_TRUE(BringToFront(main));
  BoxWatcher boxes;
  const DWORD start = GetTickCount();
  EXPECT_TRUE(testsupport::LeftClickAt(testsupport::CentreOf(ControlHandle(mainwin::ModifyTitleLabel))));
  ms = GetTickCount() - start;
  boxes.Stop();
  return boxes.Take();
}

// Every item that acts on a window, and the box it shows when the row names no window.
const struct {
  const char* item;
  const char* sub;
  const char* box;  // nullptr: none
} kItemsOnNoWindow[] = {
    {"隐藏窗口", "", nullptr},           {"显示窗口", "", nullptr},
    {"关闭句柄", "", nullptr},           {"标记窗口", "", nullptr},
    {"窗口设置", "激活窗口", nullptr},   {"窗口设置", "小化窗口", nullptr},
    {"窗口设置", "大化窗口", nullptr},   {"窗口设置", "还原窗口", "信息：|窗口还原失败"},
    {"窗口设置", "窗口闪动", nullptr},   {"窗口设置", "取消闪动", nullptr},
    {"高级操作", "窗口置顶", nullptr},   {"高级操作", "取消置顶", nullptr},
    {"高级操作", "窗口锁定", nullptr},   {"高级操作", "取消锁定", nullptr},
    {"高级操作", "强制显示", nullptr},   {"高级操作", "取消强制", nullptr},
    {"其它功能", "置焦点", "信息：|置焦点失败"}, {"其它功能", "圆角化", nullptr},
    {"其它功能", "去圆角", nullptr},     {"其它功能", "窗口挂起", "信息：|挂起失败"},
    {"其它功能", "取消挂起", nullptr},
};

class HandleMenu : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session_.opened());
    ASSERT_TRUE(fx_.ready());
    app_ = fx_.window("app");
    frameless_ = fx_.window("frameless");
    stubborn_ = fx_.window("stubborn");
    thread_ = static_cast<DWORD>(fx_.number("thread"));
  }

  // Inspects the window, so that the list holds its row (and its family's rows).
  void Inspect(HWND w) { SetControlText(mainwin::HandleEdit, HandleText(w)); }

  int RowOf(HWND w) const {
    for (int r = 0; r < session_.rows(); ++r)
      if (session_.cell(r, WindowListRow::kHandle) == HandleText(w)) return r;
    return -1;
  }

  // Right-clicks the window's row and chooses the item; the boxes it showed.
  // ms, when given, receives how long the item's handler kept the program.
  std::vector<std::string> Choose(HWND w, const std::string& item, const std::string& sub = "",
                                  DWORD* ms = nullptr) {
    if (RowOf(w) < 0) Inspect(w);
    const int row = RowOf(w);
    EXPECT_GE(row, 0) << "no row for the window";
    return ChooseOnRow(row, item, sub, ms);
  }

  std::vector<std::string> ChooseOnRow(int row, const std::string& item, const std::string& sub = "",
                                       DWORD* ms = nullptr) {
    EXPECT_TRUE(BringToFront(session_.window()));
    BoxWatcher boxes;
    EXPECT_TRUE(RightClickAndChoose(testsupport::RowPoint(row), item, sub, ms)) << item << " " << sub;
    boxes.Stop();
    return boxes.Take();
  }

  // Waits until the unresponsive fixture's window has done all that was asked of it,
  // then takes the foreground back.
  void CatchUp(HWND w) {
    EXPECT_TRUE(PumpUntil([] { return UnfinishedBoundedCalls() == 0; }, 10000));
    EXPECT_TRUE(CaughtUp(w, 10000));
    EXPECT_TRUE(BringToFront(session_.window()));
  }

  // Row 0 names the window, whatever the list held: nothing asks the window anything
  // before the item does.
  std::vector<std::string> ChooseAimedAt(HWND w, const std::string& item, const std::string& sub,
                                         DWORD* ms) {
    if (session_.rows() == 0) Inspect(session_.window());
    ListViewSetItemText(mainwin::WindowList, 0, WindowListRow::kHandle, HandleText(w));
    return ChooseOnRow(0, item, sub, ms);
  }

  MainWindowSession session_;
  FixtureProcess fx_{"operable"};
  HWND app_ = nullptr;
  HWND frameless_ = nullptr;
  HWND stubborn_ = nullptr;
  DWORD thread_ = 0;
};

}  // namespace

TEST_F(HandleMenu, HideAndShowQueueTheRequestAndWriteTheStateSeenAtOnce) {
  Inspect(app_);
  EXPECT_TRUE(Choose(app_, "隐藏窗口").empty());
  EXPECT_EQ(0, ListViewSelectedIndex(mainwin::WindowList)) << "the right-click selects the row";
  EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(app_); }));
  // Once hidden, the state the cell shows is the window's.
  Choose(app_, "隐藏窗口");
  EXPECT_EQ("隐藏", session_.cell(0, WindowListRow::kState));
  EXPECT_TRUE(Choose(app_, "显示窗口").empty());
  EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(app_) != FALSE; }));
  // Shown, the window goes on to take the foreground, which would close the next menu.
  ASSERT_TRUE(CaughtUp(app_));
  Choose(app_, "显示窗口");
  EXPECT_EQ("显示", session_.cell(0, WindowListRow::kState));
}

namespace {

// One step of a walk through the menu: the item chosen on the target's row, what is
// done first, and the effect the system must then show.
struct Step {
  const char* what;
  const char* target;  // a window of the fixture
  const char* item;
  const char* sub;
  std::function<void(HWND)> before;
  std::function<bool(HWND)> effect;
};

HWND Foreground() { return GetForegroundWindow(); }

// A region from the window's corner over width x height: a rounded-rectangle region
// leaves out its right and bottom boundary lines.
bool Spans(const Region& r, int width, int height) {
  return r.box.left == 0 && r.box.top == 0 && (r.box.right == width || r.box.right == width - 1) &&
         (r.box.bottom == height || r.box.bottom == height - 1);
}

}  // namespace

TEST_F(HandleMenu, EveryItemDoesToTheWindowWhatItSays) {
  const auto none = [](HWND) {};
  const auto minimised = [](HWND w) { ShowWindow(w, SW_MINIMIZE); };
  const auto plain = [](HWND w) { ShowWindow(w, SW_RESTORE); };
  const Step steps[] = {
      {"minimise", "app", "窗口设置", "小化窗口", none, [](HWND w) { return IsIconic(w) != FALSE; }},
      {"restore", "app", "窗口设置", "还原窗口", none, [](HWND w) { return !IsIconic(w) && IsWindowVisible(w); }},
      {"maximise", "app", "窗口设置", "大化窗口", none,
       [](HWND w) { return IsZoomed(w) && Foreground() == w; }},
      {"topmost", "app", "高级操作", "窗口置顶", plain,
       [](HWND w) { return Topmost(w) && Foreground() == w && !IsZoomed(w); }},
      {"topmost off", "app", "高级操作", "取消置顶", none, [](HWND w) { return !Topmost(w); }},
      {"lock", "app", "高级操作", "窗口锁定", none, [](HWND w) { return !IsWindowEnabled(w); }},
      {"unlock", "app", "高级操作", "取消锁定", none, [](HWND w) { return IsWindowEnabled(w) != FALSE; }},
      {"force show", "app", "高级操作", "强制显示", minimised,
       [](HWND w) { return !IsIconic(w) && Topmost(w) && Foreground() == w; }},
      {"cancel force", "app", "高级操作", "取消强制", minimised,
       [](HWND w) { return !IsIconic(w) && !Topmost(w) && Foreground() == w; }},
      {"set focus", "frameless", "其它功能", "置焦点", none, [](HWND w) { return Foreground() == w; }},
      {"ignored maximise", "stubborn", "窗口设置", "大化窗口", none,
       [](HWND w) { return Foreground() == w; }},
      {"rounded frameless", "frameless", "其它功能", "圆角化", none,
       [](HWND w) {
         const Region r = RegionOf(w);
         return r.type == COMPLEXREGION && Spans(r, 200, 100) && !r.corner;
       }},
      {"square frameless", "frameless", "其它功能", "去圆角", none,
       [](HWND w) {
         const Region r = RegionOf(w);
         return r.type == SIMPLEREGION && Spans(r, 200, 100) && r.corner;
       }},
      {"rounded framed", "app", "其它功能", "圆角化", none,
       [](HWND w) {
         RECT client{}, outer{};
         GetClientRect(w, &client);
         GetWindowRect(w, &outer);
         const Region r = RegionOf(w);
         // The client area's size from the window's corner: the right and bottom edges go.
         return r.type == COMPLEXREGION && Spans(r, client.right, client.bottom) &&
                client.right < outer.right - outer.left;
       }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    HWND w = fx_.window(s.target);
    s.before(w);
    EXPECT_EQ(std::vector<std::string>{}, Choose(w, s.item, s.sub));
    EXPECT_TRUE(PumpUntil([&] { return s.effect(w); }));
    // What the item set off in the window's thread (an activation after a maximise, say)
    // is over, so that it cannot take the foreground from the next step's menu.
    ASSERT_TRUE(CaughtUp(w));
  }
  // The command the stubborn window ignores, handled by now, left it as it was.
  EXPECT_FALSE(IsZoomed(stubborn_));
}

TEST_F(HandleMenu, FlashAndStopFlashingReportNothingAndLeaveTheWindowsState) {
  const auto activations = [&] { return reinterpret_cast<INT_PTR>(GetPropA(app_, "FixtureNcActivations")); };
  const INT_PTR before = activations();
  EXPECT_TRUE(Choose(app_, "窗口设置", "窗口闪动").empty());
  ASSERT_TRUE(CaughtUp(app_));
  const INT_PTR flashed = activations();
  EXPECT_TRUE(Choose(app_, "窗口设置", "取消闪动").empty());
  ASSERT_TRUE(CaughtUp(app_));
  // Wine flashes no window of another process; Windows switches the caption's look,
  // which the window sees as WM_NCACTIVATE.
  EXPECT_GE(flashed, before);
  EXPECT_GE(activations(), flashed);
  EXPECT_TRUE(IsWindowVisible(app_) && !IsIconic(app_) && IsWindowEnabled(app_));
}

TEST_F(HandleMenu, ActivateMakesTheWindowActiveInItsOwnThreadAndLeavesOursApart) {
  for (HWND w : {frameless_, app_, frameless_}) {
    EXPECT_TRUE(Choose(w, "窗口设置", "激活窗口").empty());
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetGUIThreadInfo(thread_, &info));
    EXPECT_EQ(w, info.hwndActive);
    // Input states are apart again: our thread's active window is not the fixture's.
    EXPECT_NE(w, GetActiveWindow());
  }
}

TEST_F(HandleMenu, MarkDrawsTheFrameAndASecondMarkWipesIt) {
  RECT rc{};
  GetWindowRect(frameless_, &rc);
  const auto edge = [&] { return ScreenPixel(rc.left + 1, rc.top + 20); };
  const auto inside = [&] { return ScreenPixel(testsupport::CentreOf(frameless_)); };
  RedrawWindow(frameless_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ASSERT_TRUE(PumpUntil([&] { return edge() == RGB(0, 128, 255); }));
  EXPECT_TRUE(Choose(frameless_, "标记窗口").empty());
  EXPECT_NE(RGB(0, 128, 255), edge()) << "the frame lies on the window's edge";
  EXPECT_EQ(RGB(0, 128, 255), inside());
  EXPECT_TRUE(Choose(frameless_, "标记窗口").empty());
  EXPECT_EQ(RGB(0, 128, 255), edge()) << "drawn again with not-XOR, the frame is gone";
}

TEST_F(HandleMenu, CloseAsksTheWindowToCloseAndRefillsTheListAtOnce) {
  Inspect(app_);
  ASSERT_EQ(2, session_.rows());
  ListViewSetItemText(mainwin::WindowList, 1, WindowListRow::kTitle, "stale");
  const HWND child = fx_.window("child");
  EXPECT_TRUE(Choose(child, "关闭句柄").empty());
  // Refilled from the inspected window before the child has handled WM_CLOSE.
  EXPECT_EQ(HandleText(app_), session_.cell(0, WindowListRow::kHandle));
  EXPECT_EQ(-1, ListViewSelectedIndex(mainwin::WindowList));
  EXPECT_NE("stale", session_.cell(1, WindowListRow::kTitle));
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(child); }));
  EXPECT_TRUE(IsWindow(app_));
  // Closing the inspected window itself: the list is refilled, its first row as last read.
  EXPECT_TRUE(Choose(app_, "关闭句柄").empty());
  EXPECT_EQ(HandleText(app_), session_.cell(0, WindowListRow::kHandle));
  EXPECT_EQ("FixtureOperable", session_.cell(0, WindowListRow::kClassName));
  EXPECT_EQ("Operable app", session_.cell(0, WindowListRow::kTitle));
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(app_); }));
}

TEST_F(HandleMenu, SuspendCountsAddUpAndOnlyCountZeroRuns) {
  const struct {
    const char* item;
    int countAfter;
  } steps[] = {{"窗口挂起", 1}, {"窗口挂起", 2}, {"取消挂起", 1}, {"取消挂起", 0}, {"取消挂起", 0}};
  for (const auto& s : steps) {
    SCOPED_TRACE(std::string(s.item) + " -> " + std::to_string(s.countAfter));
    EXPECT_TRUE(Choose(frameless_, "其它功能", s.item).empty());
    EXPECT_EQ(s.countAfter, SuspendCountOf(thread_));
  }
  // Running again: the window answers.
  DWORD_PTR unused = 0;
  EXPECT_TRUE(SendMessageTimeoutA(frameless_, WM_NULL, 0, 0, SMTO_BLOCK, 2000, &unused));
}

TEST_F(HandleMenu, NothingWaitsForAWindowWhoseThreadIsSuspended) {
  Watchdog watchdog(thread_);
  Inspect(app_);
  EXPECT_TRUE(Choose(app_, "其它功能", "窗口挂起").empty());
  ASSERT_EQ(1, SuspendCountOf(thread_));
  // The hide request waits in the thread's queue; the cell shows the state of now.
  Choose(app_, "隐藏窗口");
  EXPECT_EQ("显示", session_.cell(0, WindowListRow::kState));
  const struct {
    const char* item;
    const char* sub;
    std::vector<std::string> boxes;
  } items[] = {
      {"显示窗口", "", {}},
      {"标记窗口", "", {}},
      {"窗口设置", "激活窗口", {}},
      {"窗口设置", "小化窗口", {}},
      {"窗口设置", "大化窗口", {}},
      {"窗口设置", "还原窗口", {"信息：|窗口还原失败"}},
      {"窗口设置", "窗口闪动", {}},
      {"窗口设置", "取消闪动", {}},
      {"高级操作", "窗口置顶", {}},
      {"高级操作", "取消置顶", {}},
      {"高级操作", "窗口锁定", {}},
      {"高级操作", "取消锁定", {}},
      {"高级操作", "强制显示", {}},
      {"高级操作", "取消强制", {}},
      {"其它功能", "置焦点", {}},
      {"其它功能", "圆角化", {}},
      {"其它功能", "去圆角", {}},
      {"隐藏窗口", "", {}},
  };
  for (const auto& it : items) {
    SCOPED_TRACE(std::string(it.item) + " " + it.sub);
    DWORD ms = 0;
    EXPECT_EQ(it.boxes, Choose(app_, it.item, it.sub, &ms));
    EXPECT_LT(ms, kPromptMs);
  }

  // The slider on the suspended window's row.
  Choose(app_, "窗口透明");
  ASSERT_TRUE(IsWindowOpen(WindowId::Transparency));
  FocusSlider();
  for (WORD key : {VK_LEFT, VK_PRIOR, VK_HOME}) EXPECT_LT(MoveSlider(key), kPromptMs) << key;
  UnloadWindow(WindowId::Transparency);

  // A drag of the probe onto the suspended window and the release: every tick that finds
  // a new window repaints the screen, the release does too.
  ASSERT_TRUE(BringToFront(session_.window()));
  HWND probe = ControlHandle(mainwin::Detector);
  const POINT from = testsupport::CentreOf(probe);
  testsupport::MoveMouseTo(from.x, from.y);
  ASSERT_TRUE(PumpUntil([&] { return testsupport::CursorAt(from) && WindowFromPoint(from) == probe; }));
  testsupport::MouseButton(MOUSEEVENTF_LEFTDOWN);
  ASSERT_TRUE(PumpUntil([] { return GetTimerInterval(mainwin::DetectorTimer) == 1; }));
  DWORD start = GetTickCount();
  EXPECT_TRUE(PumpUntil([&] { return GetControlText(mainwin::HandleEdit) == HandleText(probe); }));
  EXPECT_LT(GetTickCount() - start, kPromptMs) << "the tick that found the probe itself";
  const POINT over = testsupport::CentreOf(frameless_);
  start = GetTickCount();
  testsupport::MoveMouseTo(over.x, over.y);
  EXPECT_TRUE(
      PumpUntil([&] { return GetControlText(mainwin::HandleEdit) == HandleText(frameless_); }));
  EXPECT_LT(GetTickCount() - start, kPromptMs) << "the tick over the suspended window";
  start = GetTickCount();
  testsupport::MouseButton(MOUSEEVENTF_LEFTUP);
  EXPECT_TRUE(PumpUntil([&] {
    return GetTimerInterval(mainwin::DetectorTimer) == 0 && session_.cell(0, WindowListRow::kProcessName) == "fixture.exe";
  }));
  EXPECT_LT(GetTickCount() - start, kPromptMs) << "the release";

  // The title change: the suspended window's is refused at once; a window of ours takes
  // its title, and the repaint that follows waits for nobody.
  Inspect(app_);
  ListViewSelectRow(mainwin::WindowList, 0);
  SetControlText(mainwin::TitleEdit, "while suspended");
  DWORD ms = 0;
  EXPECT_EQ(std::vector<std::string>{"信息：|修改失败"}, PressModifyTitle(session_.window(), ms));
  EXPECT_LT(ms, kPromptMs);
  HWND ours = CreateWindowExA(0, "STATIC", "ours", WS_POPUP | WS_VISIBLE, 700, 900, 60, 30, nullptr, nullptr,
                              nullptr, nullptr);
  Inspect(ours);
  ListViewSelectRow(mainwin::WindowList, 0);
  SetControlText(mainwin::TitleEdit, "retitled");
  EXPECT_TRUE(PressModifyTitle(session_.window(), ms).empty());
  EXPECT_LT(ms, kPromptMs);
  EXPECT_EQ("retitled", testsupport::TextOf(ours));
  DestroyWindow(ours);

  Inspect(app_);
  EXPECT_TRUE(Choose(app_, "关闭句柄", "", &ms).empty());
  EXPECT_LT(ms, kPromptMs);
  // What waits for the window's thread was left undone.
  EXPECT_FALSE(IsIconic(app_) || IsZoomed(app_) || Topmost(app_));
  EXPECT_TRUE(IsWindowEnabled(app_));
  EXPECT_EQ(ERROR, RegionOf(app_).type);
  EXPECT_FALSE(GetWindowLongA(app_, GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_TRUE(Choose(app_, "其它功能", "取消挂起").empty());
  EXPECT_EQ(0, SuspendCountOf(thread_));
  // What was queued runs once the thread runs again, the close last.
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(app_); }));
  // The helper that a repaint left waiting on the suspended thread has ended.
  EXPECT_TRUE(PumpUntil([] { return UnfinishedBoundedCalls() == 0; }));
}

TEST_F(HandleMenu, TheFullRepaintWaitsForNoSuspendedWindowAndStillWipesFramesOnTheOthers) {
  FixtureProcess other("single");  // painted (0, 128, 255)
  ASSERT_TRUE(other.ready());
  HWND top = other.window("top");
  SetWindowPos(top, HWND_TOP, 650, 860, 200, 120, SWP_NOACTIVATE);
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  const auto edge = [] { return ScreenPixel(651, 920); };
  ASSERT_TRUE(PumpUntil([&] { return edge() == RGB(0, 128, 255); }));
  Watchdog watchdog(thread_);
  UniqueHandle suspended(OpenThread(THREAD_SUSPEND_RESUME, FALSE, thread_));
  ASSERT_EQ(0u, SuspendThread(suspended.get()));
  // The first repaint leaves a helper waiting on the suspended thread; the next ones
  // find it still waiting and rely on the marks alone.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    DrawWindowFrame(top, 5, {}, false);
    ASSERT_NE(RGB(0, 128, 255), edge());
    const DWORD start = GetTickCount();
    RepaintAllWindows();
    EXPECT_LT(GetTickCount() - start, kPromptMs);
    EXPECT_TRUE(PumpUntil([&] { return edge() == RGB(0, 128, 255); }, 2000));
  }
  EXPECT_EQ(1, UnfinishedBoundedCalls());
  ResumeThread(suspended.get());
  EXPECT_TRUE(PumpUntil([] { return UnfinishedBoundedCalls() == 0; }));
}

TEST_F(HandleMenu, NoItemWaitsForAWindowThatAnswersOnceAndThenSleepsOrThatReadsOnlyNowAndThen) {
  // Each item on a window of its own thread, so that no item finds the thread held up by
  // the one before; the suspend and its undo share one. A window that an item activates
  // takes the foreground once its thread wakes, which would close the next menu: the
  // test lets such a thread catch up before it goes on.
  const struct {
    const char* item;
    const char* sub;
    int window;
    bool activates;
  } items[] = {
      {"隐藏窗口", "", 0, false},          {"显示窗口", "", 1, false},
      {"标记窗口", "", 2, false},          {"窗口设置", "激活窗口", 3, true},
      {"窗口设置", "小化窗口", 4, false},  {"窗口设置", "大化窗口", 5, true},
      {"窗口设置", "还原窗口", 6, true},   {"窗口设置", "窗口闪动", 7, false},
      {"窗口设置", "取消闪动", 8, false},  {"高级操作", "窗口置顶", 9, true},
      {"高级操作", "取消置顶", 10, false}, {"高级操作", "窗口锁定", 11, false},
      {"高级操作", "取消锁定", 12, false}, {"高级操作", "强制显示", 13, true},
      {"高级操作", "取消强制", 14, true},  {"其它功能", "置焦点", 15, true},
      {"其它功能", "圆角化", 16, false},   {"其它功能", "去圆角", 17, false},
      {"其它功能", "窗口挂起", 18, false}, {"其它功能", "取消挂起", 18, false},
      {"关闭句柄", "", 19, false},
  };
  const int sliderWindow = 20;
  const struct {
    const char* behaviour;
    const char* ms;        // of each sleep, or between two messages read
    bool endFixtureFirst;  // the helpers still waiting end when the program goes away
  } fixtures[] = {{"sleepy", "1500", false}, {"slow", "2000", true}};
  for (const auto& f : fixtures) {
    SCOPED_TRACE(f.behaviour);
    FixtureProcess fx("unresponsive", {f.behaviour, "21", f.ms});
    ASSERT_TRUE(fx.ready());
    for (const auto& it : items) {
      SCOPED_TRACE(std::string(it.item) + " " + it.sub);
      DWORD ms = 0;
      HWND w = fx.window("w" + std::to_string(it.window));
      ChooseAimedAt(w, it.item, it.sub, &ms);
      EXPECT_LT(ms, kPromptMs);
      if (it.activates) CatchUp(w);
    }
    ListViewSetItemText(mainwin::WindowList, 0, WindowListRow::kHandle,
                        HandleText(fx.window("w" + std::to_string(sliderWindow))));
    ChooseOnRow(0, "窗口透明");
    ASSERT_TRUE(IsWindowOpen(WindowId::Transparency));
    FocusSlider();
    for (WORD key : {VK_LEFT, VK_LEFT, VK_PRIOR, VK_HOME}) EXPECT_LT(MoveSlider(key), kPromptMs) << key;
    UnloadWindow(WindowId::Transparency);
    // No more helpers than the threads they wait on, and none of them for ever.
    EXPECT_LE(UnfinishedBoundedCalls(), sliderWindow + 1);
    if (f.endFixtureFirst) fx.End();
    EXPECT_TRUE(PumpUntil([] { return UnfinishedBoundedCalls() == 0; }, 6000))
        << UnfinishedBoundedCalls() << " helpers still wait";
  }
}

TEST_F(HandleMenu, HandlesThatNameNoOneWindowAreLeftAlone) {
  // Everything an item could change, of the fixture's top-level windows and of ours.
  const auto state = [](HWND w) {
    char title[64] = {};
    GetWindowTextA(w, title, sizeof title);
    return std::to_string(IsWindow(w)) + std::to_string(IsWindowVisible(w)) + std::to_string(IsWindowEnabled(w)) +
           std::to_string(IsIconic(w)) + std::to_string(IsZoomed(w)) + std::to_string(Topmost(w)) +
           std::to_string((GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_LAYERED) != 0) +
           std::to_string(RegionOf(w).type) + title;
  };
  const std::vector<HWND> watched{app_, frameless_, stubborn_, session_.window()};
  std::vector<std::string> before;
  for (HWND w : watched) before.push_back(state(w));
  // HWND_BROADCAST typed, a number that becomes it at 32 bits, and what a failed
  // process-name lookup writes, which Wine takes for every top-level window too.
  for (const char* typed : {"65535", "4295032831", "-1"}) {
    SCOPED_TRACE(typed);
    for (const auto& it : kItemsOnNoWindow) {
      SCOPED_TRACE(std::string(it.item) + " " + it.sub);
      SetControlText(mainwin::HandleEdit, typed);
      ASSERT_EQ(typed, session_.cell(0, WindowListRow::kHandle));
      EXPECT_EQ(it.box ? std::vector<std::string>{it.box} : std::vector<std::string>{},
                ChooseOnRow(0, it.item, it.sub));
    }
    SetControlText(mainwin::HandleEdit, typed);
    ListViewSelectRow(mainwin::WindowList, 0);
    SetControlText(mainwin::TitleEdit, "everybody's title");
    DWORD ms = 0;
    EXPECT_EQ(std::vector<std::string>{"信息：|修改失败"}, PressModifyTitle(session_.window(), ms));
    ChooseOnRow(0, "窗口透明");
    ASSERT_TRUE(IsWindowOpen(WindowId::Transparency));
    FocusSlider();
    MoveSlider(VK_LEFT);
    UnloadWindow(WindowId::Transparency);
  }
  // Whatever was posted has arrived: at the fixture's windows (all of one thread), and
  // at ours.
  ASSERT_TRUE(CaughtUp(app_));
  testsupport::PumpOnce();
  for (std::size_t i = 0; i < watched.size(); ++i) EXPECT_EQ(before[i], state(watched[i])) << i;
  EXPECT_EQ(0, SuspendCountOf(thread_));
  for (HWND special : {HWND_BROADCAST, HWND_TOPMOST, HWND_NOTOPMOST, HWND_MESSAGE, HWND_BOTTOM, HWND{}})
    EXPECT_FALSE(NamesOneWindow(special)) << special;
  EXPECT_TRUE(NamesOneWindow(app_));
}

TEST_F(HandleMenu, OurOwnWindowsAreNeverLocked) {
  Inspect(session_.window());
  ASSERT_EQ(HandleText(session_.window()), session_.cell(0, WindowListRow::kHandle));
  EXPECT_TRUE(Choose(session_.window(), "高级操作", "窗口锁定").empty());
  EXPECT_TRUE(IsWindowEnabled(session_.window()));
  // Still answering input: the menu works.
  EXPECT_TRUE(Choose(session_.window(), "高级操作", "取消锁定").empty());
  EXPECT_TRUE(IsWindowEnabled(session_.window()));
  HWND other = CreateWindowExA(0, "STATIC", "ours too", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(FALSE, SetWindowLocked(other, true));
  EXPECT_TRUE(IsWindowEnabled(other));
  EnableWindow(other, FALSE);
  SetWindowLocked(other, false);
  EXPECT_TRUE(IsWindowEnabled(other)) << "unlocking stays possible";
  DestroyWindow(other);
  // Another program's window is locked as before.
  EXPECT_TRUE(Choose(app_, "高级操作", "窗口锁定").empty());
  EXPECT_FALSE(IsWindowEnabled(app_));
  EXPECT_TRUE(Choose(app_, "高级操作", "取消锁定").empty());
  EXPECT_TRUE(IsWindowEnabled(app_));
}

TEST_F(HandleMenu, NoThreadOfOursIsEverSuspended) {
  Inspect(session_.window());
  ASSERT_EQ(HandleText(session_.window()), session_.cell(0, WindowListRow::kHandle));
  EXPECT_EQ(std::vector<std::string>{"信息：|挂起失败"}, Choose(session_.window(), "其它功能", "窗口挂起"));
  // Still running: the list answers and the menu works.
  EXPECT_TRUE(Choose(session_.window(), "其它功能", "取消挂起").empty());
  EXPECT_EQ(-1, SuspendOrResumeWindowThread(session_.window()));
  EXPECT_EQ(0, SuspendOrResumeWindowThread(session_.window(), false));
  // Nor any other thread of ours with a window.
  UniqueHandle done(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  std::atomic<HWND> other{nullptr};
  std::atomic<DWORD> otherThread{0};
  std::thread worker([&] {
    otherThread = GetCurrentThreadId();
    other = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    WaitForSingleObject(done.get(), 10000);
    DestroyWindow(other);
  });
  ASSERT_TRUE(PumpUntil([&] { return other.load() != nullptr; }));
  EXPECT_EQ(-1, SuspendOrResumeWindowThread(other));
  EXPECT_EQ(0, SuspendCountOf(otherThread));
  SetEvent(done.get());
  worker.join();
}

TEST_F(HandleMenu, ThreadHandlesAreClosedOnEveryPath) {
  HWND gone = CreateWindowExA(0, "STATIC", "gone", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  const long before = testsupport::CurrentHandleCounts().kernel;
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(0, SuspendOrResumeWindowThread(frameless_));
    EXPECT_EQ(1, SuspendOrResumeWindowThread(frameless_, false));
    EXPECT_EQ(-1, SuspendOrResumeWindowThread(gone));
    EXPECT_EQ(-1, SuspendOrResumeWindowThread(nullptr, true));
    EXPECT_EQ(-1, SuspendOrResumeWindowThread(session_.window(), true));
  }
  EXPECT_EQ(before, testsupport::CurrentHandleCounts().kernel);
}

TEST_F(HandleMenu, WithNoRowSelectedOrAGoneWindowEveryItemRunsAndOnlyThreeReport) {
  // A window of ours that is gone, listed as the inspected window of a handle typed
  // before it went.
  HWND gone = CreateWindowExA(0, "STATIC", "gone", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  for (const bool noRow : {true, false}) {
    SCOPED_TRACE(noRow ? "no row selected" : "the row of a gone window");
    for (const auto& it : kItemsOnNoWindow) {
      SCOPED_TRACE(std::string(it.item) + " " + it.sub);
      POINT at;
      if (noRow) {
        Inspect(app_);
        at = testsupport::EmptyListPoint();
      } else {
        Inspect(gone);
        DestroyWindow(gone);
        at = testsupport::RowPoint(0);
      }
      for (int r = 0; r < session_.rows(); ++r) ListViewSetItemText(mainwin::WindowList, r, WindowListRow::kState, "?");
      EXPECT_TRUE(BringToFront(session_.window()));
      BoxWatcher boxes;
      EXPECT_TRUE(RightClickAndChoose(at, it.item, it.sub));
      boxes.Stop();
      EXPECT_EQ(it.box ? std::vector<std::string>{it.box} : std::vector<std::string>{}, boxes.Take());
      const std::string item = it.item;
      if (item == "关闭句柄") {
        EXPECT_EQ(-1, ListViewSelectedIndex(mainwin::WindowList)) << "refilled";
        EXPECT_EQ(noRow ? "显示" : "隐藏", session_.cell(0, WindowListRow::kState)) << "refilled";
      } else {
        EXPECT_EQ(noRow ? -1 : 0, ListViewSelectedIndex(mainwin::WindowList));
        const bool writesState = !noRow && (item == "隐藏窗口" || item == "显示窗口");
        EXPECT_EQ(writesState ? "隐藏" : "?", session_.cell(0, WindowListRow::kState));
      }
      if (!noRow) gone = CreateWindowExA(0, "STATIC", "gone", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
    }
  }
  DestroyWindow(gone);
  // No window of the fixture changed.
  for (HWND w : {app_, frameless_, stubborn_}) {
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_TRUE(IsWindowEnabled(w));
    EXPECT_FALSE(IsIconic(w) || IsZoomed(w) || Topmost(w));
    EXPECT_EQ(ERROR, RegionOf(w).type);
  }
  EXPECT_EQ(0, SuspendCountOf(thread_));
}

TEST_F(HandleMenu, AHungProgramTakesAwayNoActionOnAnotherProgramsWindows) {
  // Every window of the hung program takes the lock and then sleeps in the message it
  // brings, so each lock leaves a helper waiting on its thread.
  FixtureProcess hung("unresponsive", {"sleepy", "17", "90000"});
  ASSERT_TRUE(hung.ready());
  for (int i = 0; i < 17; ++i) {
    SCOPED_TRACE(i);
    DWORD ms = 0;
    ChooseAimedAt(hung.window("w" + std::to_string(i)), "高级操作", "窗口锁定", &ms);
    EXPECT_LT(ms, kPromptMs);
  }
  EXPECT_EQ(kHelpersPerProcess, UnfinishedBoundedCalls()) << "the hung program's share, no more";
  // Another program's window is locked and unlocked all the same...
  DWORD ms = 0;
  EXPECT_TRUE(ChooseAimedAt(app_, "高级操作", "窗口锁定", &ms).empty());
  EXPECT_FALSE(IsWindowEnabled(app_));
  EXPECT_TRUE(ChooseAimedAt(app_, "高级操作", "取消锁定", &ms).empty());
  EXPECT_TRUE(IsWindowEnabled(app_));
  // ...while an item that has a message says that it could not act on the hung program,
  // whether its window's thread is held up or the program's share is taken.
  for (const char* w : {"w0", "w16"}) {
    SCOPED_TRACE(w);
    EXPECT_EQ(std::vector<std::string>{"信息：|窗口还原失败"},
              ChooseAimedAt(hung.window(w), "窗口设置", "还原窗口", &ms));
    EXPECT_LT(ms, kPromptMs);
  }
  hung.End();
  EXPECT_TRUE(PumpUntil([] { return UnfinishedBoundedCalls() == 0; }, 10000));
}
