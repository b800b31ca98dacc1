// The probe: a real drag from the probe picture over another program's windows, the
// window under the cursor, the frame on the screen, and the message-pumping wait.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "inspector/globals.h"
#include "inspector/main_window.h"
#include "inspector/probe.h"
#include "inspector/startup.h"
#include "inspector/window_list.h"
#include "support/fixture_client.h"
#include "support/gui_driver.h"
#include "support/gui_resources.h"
#include "support/main_window_session.h"
#include "support/painted_pixels.h"
#include "support/screen.h"
#include "system/waits.h"
#include "system/handles.h"

using namespace tarvik;
using testsupport::CursorAt;
using testsupport::HandleText;
using testsupport::PumpUntil;
using testsupport::ScreenPixel;

namespace {

// A copy of a screen area, to compare pixels before and after.
std::vector<COLORREF> Grab(const RECT& r) {
  WindowDc screen(nullptr);
  std::vector<COLORREF> px;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) px.push_back(GetPixel(screen.get(), x, y));
  return px;
}

// Moves the mouse with real input and waits until the cursor has stayed there for a
// while: under Wine the system rereads the pointer once it has been still for 100 ms,
// and for a moment may find it where it was before the move.
void RestCursorAt(POINT at) {
  testsupport::MoveMouseTo(at.x, at.y);
  DWORD since = GetTickCount();
  ASSERT_TRUE(PumpUntil([&] {
    if (!CursorAt(at)) since = GetTickCount();
    return GetTickCount() - since >= 300;
  }));
}

// A window of the fixture above every other, and its rectangle.
RECT OnTop(HWND window) {
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  RECT rc{};
  GetWindowRect(window, &rc);
  return rc;
}

// The fixture's "single" window: 200 x 120 at (100, 100), painted (0, 128, 255).
constexpr COLORREF kSingleColour = RGB(0, 128, 255);

// Holds the thread of a window of another program for as long as it lives: the window
// takes no message and repaints nothing meanwhile.
class HeldThread {
 public:
  explicit HeldThread(HWND window)
      : thread_(OpenThread(THREAD_SUSPEND_RESUME, FALSE, GetWindowThreadProcessId(window, nullptr))),
        held_(thread_ && SuspendThread(thread_.get()) != static_cast<DWORD>(-1)) {}
  ~HeldThread() {
    if (held_) ResumeThread(thread_.get());
  }
  HeldThread(const HeldThread&) = delete;
  HeldThread& operator=(const HeldThread&) = delete;
  bool held() const { return held_; }

 private:
  UniqueHandle thread_;
  bool held_;
};

// Holds the thread that paints a window of another program once its paint shows on
// the screen. A not-XOR frame drawn twice restores the screen only if nothing repaints
// the pixels in between; the window's own paint, or a flush of it, comes whenever its
// thread gets to it, which on a loaded machine can be in the middle of the test.
class PaintedAndHeld {
 public:
  explicit PaintedAndHeld(HWND window) : painted_(Painted(window)), held_(window) {}
  bool ready() const { return painted_ && held_.held(); }

 private:
  static bool Painted(HWND window) {
    RECT rc{};
    GetWindowRect(window, &rc);
    return PumpUntil([&] {
      for (const POINT p : {POINT{rc.left + 1, rc.top + 1}, POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2},
                            POINT{rc.right - 2, rc.bottom - 2}})
        if (ScreenPixel(p.x, p.y) != kSingleColour) return false;
      return true;
    });
  }
  bool painted_;
  HeldThread held_;  // after the paint: a held thread would never show it
};

// The fixture's "single" window, painted and held still, and the screen around it as
// it was before anything was drawn.
const RECT kAroundSingle{90, 90, 310, 230};
struct StillSingleWindow {
  testsupport::FixtureProcess fx{"single"};
  HWND top = fx.window("top");
  PaintedAndHeld still{top};
  std::vector<COLORREF> before = Grab(kAroundSingle);
  bool ready() const { return fx.ready() && still.ready(); }
};

// True when the picture box shows anything but its white background.
bool ShowsAPicture(HWND box) {
  const testsupport::PaintedPixels painted(box);
  for (int y = 0; y < painted.height; ++y)
    for (int x = 0; x < painted.width; ++x)
      if (painted.at(x, y) != RGB(255, 255, 255)) return true;
  return false;
}

// MainWindow open in front, the fixture's "single" window moved above it clear of it
// (its point (100, 60) lies at (120, 80) on the screen), and the probe pressed with real
// input: the drag has begun.
void PressTheProbeBeside(HWND target) {
  ASSERT_TRUE(LoadWindow(WindowId::Main, {}, false));
  SetWindowPos(target, HWND_TOPMOST, 20, 20, 200, 120, SWP_NOACTIVATE);
  ASSERT_TRUE(testsupport::BringToFront(WindowHandle(WindowId::Main)));
  HWND probe = ControlHandle(mainwin::Detector);
  const POINT start = testsupport::CentreOf(probe);
  testsupport::MoveMouseTo(start.x, start.y);
  ASSERT_TRUE(PumpUntil([&] { return CursorAt(start) && WindowFromPoint(start) == probe; }));
  testsupport::MouseButton(MOUSEEVENTF_LEFTDOWN);
  ASSERT_TRUE(PumpUntil([] { return GetTimerInterval(mainwin::DetectorTimer) == 1; }));
}

class ProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::StartProgramRuntime();
    InitializeGlobals();
  }
  void TearDown() override {
    UnloadWindow(WindowId::Main);
    FreeGlobals();
  }
};

}  // namespace

TEST_F(ProbeTest, FrameDrawnTwiceRestoresTheScreen) {
  const StillSingleWindow w;
  ASSERT_TRUE(w.ready());
  DrawWindowFrame(w.top, 5, {}, false);
  // The outline lies on the window's edge; its interior is untouched.
  const COLORREF edge = ScreenPixel(101, 150);
  EXPECT_NE(kSingleColour, edge);
  EXPECT_EQ(kSingleColour, ScreenPixel(200, 160));
  // Not-XOR of pure red over (0, 128, 255): NOT(FF0000 ^ FF8000 in BGR) ...
  EXPECT_EQ(kSingleColour ^ RGB(255, 0, 0) ^ RGB(255, 255, 255), edge);
  DrawWindowFrame(w.top, 5, {}, false);
  EXPECT_EQ(w.before, Grab(kAroundSingle));
}

TEST_F(ProbeTest, AHandleTextBeyond32BitsFramesTheWindowTheListShows) {
  testsupport::FixtureProcess fx("single");
  ASSERT_TRUE(fx.ready());
  HWND top = fx.window("top");
  ASSERT_TRUE(LoadWindow(WindowId::Main, {}, false));
  // Ours well clear of it.
  SetWindowPos(WindowHandle(WindowId::Main), nullptr, 400, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The fixture's handle plus 2^32: its low 32 bits are the handle, its value no 32-bit
  // number.
  const Text typed = std::to_string(std::stoll(HandleText(top)) + (1LL << 32));
  SetControlText(mainwin::HandleEdit, typed);
  EXPECT_EQ(typed, ListViewGetItemText(mainwin::WindowList, 0, WindowListRow::kHandle));
  EXPECT_EQ("FixtureTop", ListViewGetItemText(mainwin::WindowList, 0, WindowListRow::kClassName));
  // The frame goes around the same window.
  const PaintedAndHeld still(top);
  ASSERT_TRUE(still.ready());
  const std::vector<COLORREF> before = Grab(kAroundSingle);
  HighlightWindowFromHandleEdit();
  EXPECT_NE(kSingleColour, ScreenPixel(101, 150));
  EXPECT_EQ(kSingleColour, ScreenPixel(200, 160));
  HighlightWindowFromHandleEdit();
  EXPECT_EQ(before, Grab(kAroundSingle));
}

TEST_F(ProbeTest, FrameDefaultsAndBlinkLeaveTheScreenAsItWas) {
  const StillSingleWindow w;
  ASSERT_TRUE(w.ready());
  // Width 0 is 3 pixels, colour 0 is red: the fourth pixel in from the edge is clean.
  DrawWindowFrame(w.top, 0, 0, false);
  EXPECT_NE(kSingleColour, ScreenPixel(100, 150));
  EXPECT_EQ(kSingleColour, ScreenPixel(103, 150));
  DrawWindowFrame(w.top, 0, 0, false);
  const DWORD start = GetTickCount();
  DrawWindowFrame(w.top, 5, {}, true);
  EXPECT_GE(GetTickCount() - start, 90u);
  EXPECT_EQ(w.before, Grab(kAroundSingle));
}

TEST_F(ProbeTest, WaitPumpingMessagesWaitsItsTimeAndProcessesMessages) {
  static int s_seen = 0;
  s_seen = 0;
  HWND sink = CreateWindowA("STATIC", "", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
  SetWindowLongPtrA(sink, GWLP_WNDPROC,
                    reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) WINAPI -> LRESULT {
                      if (m == WM_APP) ++s_seen;
                      return DefWindowProcA(h, m, w, l);
                    }));
  const struct {
    int amount;
    Optional<int> unit;
    DWORD atLeast, atMost;
  } cases[] = {{100, {}, 95, 1000}, {5, 250, 1240, 2500}, {1, 1, 990, 2000}, {0, {}, 0, 200}};
  for (const auto& c : cases) {
    PostMessageA(sink, WM_APP, 0, 0);
    const int seen = s_seen;
    const DWORD start = GetTickCount();
    EXPECT_TRUE(WaitPumpingMessages(c.amount, c.unit));
    const DWORD took = GetTickCount() - start;
    EXPECT_GE(took, c.atLeast) << c.amount;
    EXPECT_LE(took, c.atMost) << c.amount;
    if (c.amount > 0) {
      EXPECT_EQ(seen + 1, s_seen) << "messages run during the wait";
    }
    testsupport::PumpOnce();  // what a wait of no time left queued
  }
  DestroyWindow(sink);
}

TEST_F(ProbeTest, DragFollowsTheWindowUnderTheCursorAndReleaseFillsTheProcessCells) {
  testsupport::FixtureProcess fx("single");
  ASSERT_TRUE(fx.ready());
  HWND target = fx.window("top");
  ASSERT_NO_FATAL_FAILURE(PressTheProbeBeside(target));
  HWND probe = ControlHandle(mainwin::Detector);
  EXPECT_EQ(probe, GetCapture());
  // The first ticks find the probe itself.
  ASSERT_TRUE(PumpUntil([&] { return GetControlText(mainwin::HandleEdit) == HandleText(probe); }));
  // Over the other program's window: the box follows, the list shows it.
  testsupport::MoveMouseTo(120, 80);
  const Text targetText = HandleText(target);
  ASSERT_TRUE(PumpUntil([&] { return GetControlText(mainwin::HandleEdit) == targetText; }));
  EXPECT_EQ(targetText, ListViewGetItemText(mainwin::WindowList, 0, 1));
  EXPECT_EQ("FixtureTop", ListViewGetItemText(mainwin::WindowList, 0, 3));
  EXPECT_FALSE(WindowSnapshotBmp.empty());
  // The icon of the program's file stands beside the information.
  EXPECT_TRUE(PumpUntil([] { return ShowsAPicture(ControlHandle(mainwin::ProcessIcon)); }));
  // The frame stands on the screen around it while the button is held.
  EXPECT_NE(kSingleColour, ScreenPixel(21, 60));
  // Resting on the same window changes nothing: the list is not refilled.
  ListViewSetItemText(mainwin::WindowList, 0, 2, "marker");
  EXPECT_FALSE(PumpUntil([] { return ListViewGetItemText(mainwin::WindowList, 0, 2) != "marker"; }, 100));
  EXPECT_EQ("marker", ListViewGetItemText(mainwin::WindowList, 0, 2));
  testsupport::MouseButton(MOUSEEVENTF_LEFTUP);
  ASSERT_TRUE(PumpUntil([] { return GetTimerInterval(mainwin::DetectorTimer) == 0; }));
  EXPECT_EQ(nullptr, GetCapture());
  EXPECT_TRUE(PumpUntil([] { return ListViewGetItemText(mainwin::WindowList, 0, 5) == "fixture.exe"; }));
  EXPECT_NE(std::string::npos, ListViewGetItemText(mainwin::WindowList, 0, 7).find("fixture.exe"));
  // The release repainted the screen: the frame is gone.
  EXPECT_TRUE(PumpUntil([] { return ScreenPixel(21, 60) == kSingleColour; }, 2000));
}

TEST_F(ProbeTest, TheReleaseWaitsForNoOtherProgramsRepaintAndItsFrameGoesOnceThatWindowPaints) {
  // The drag's frame stands over another program's window, whose thread is then held:
  // a release that waited for that window to repaint would wait out the whole bound of
  // the repaint (200 ms), with nothing drawn after it that could be painted over.
  constexpr DWORD kReleaseMs = 150;
  testsupport::FixtureProcess fx("single");
  ASSERT_TRUE(fx.ready());
  HWND target = fx.window("top");
  ASSERT_NO_FATAL_FAILURE(PressTheProbeBeside(target));
  testsupport::MoveMouseTo(120, 80);
  const Text targetText = HandleText(target);
  ASSERT_TRUE(PumpUntil([&] { return GetControlText(mainwin::HandleEdit) == targetText; }));
  // The tick's own repaint is over, and its frame stands on the window's edge.
  ASSERT_TRUE(PumpUntil([] { return UnfinishedBoundedCalls() == 0; }));
  ASSERT_NE(kSingleColour, ScreenPixel(21, 60));
  // The release writes the process cells: the marker goes once its handler has run.
  ListViewSetItemText(mainwin::WindowList, 0, 5, "marker");
  {
    const HeldThread held(target);
    ASSERT_TRUE(held.held());
    const DWORD released = GetTickCount();
    testsupport::MouseButton(MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(PumpUntil([] { return ListViewGetItemText(mainwin::WindowList, 0, 5) == "fixture.exe"; }));
    EXPECT_LT(GetTickCount() - released, kReleaseMs);
    EXPECT_EQ(0, GetTimerInterval(mainwin::DetectorTimer));
    // No repaint is left waiting on the held window, and nobody painted over it.
    EXPECT_EQ(0, UnfinishedBoundedCalls());
    EXPECT_NE(kSingleColour, ScreenPixel(21, 60));
  }
  // Let go, the window repaints as the release marked it to: the frame is gone.
  EXPECT_TRUE(PumpUntil([] { return ScreenPixel(21, 60) == kSingleColour; }, 2000));
}

TEST_F(ProbeTest, AClickQuickerThanTheFirstTickStartsNoDrag) {
  testsupport::FixtureProcess fx("single");
  ASSERT_TRUE(fx.ready());
  HWND target = fx.window("top");
  ASSERT_TRUE(LoadWindow(WindowId::Main, {}, false));
  SetWindowPos(target, HWND_TOPMOST, 20, 20, 200, 120, SWP_NOACTIVATE);
  SetForegroundWindow(WindowHandle(WindowId::Main));
  HWND probe = ControlHandle(mainwin::Detector);
  const POINT onProbe = testsupport::CentreOf(probe);
  // Inspected beforehand: a window that is under the cursor at no point.
  const Text inspected = HandleText(WindowHandle(WindowId::Main));
  const auto dragging = [probe] { return GetCapture() == probe || GetTimerInterval(mainwin::DetectorTimer) != 0; };
  // Both buttons events reach the system in one go, before the press is handled: the
  // release is already waiting when the press processes messages.
  const struct {
    const char* name;
    POINT releaseAt;
    bool releaseOnProbe;
  } cases[] = {{"released on the probe", onProbe, true}, {"released over another program", {120, 80}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetControlText(mainwin::HandleEdit, inspected);
    const Text processName = ListViewGetItemText(mainwin::WindowList, 0, 5);
    ASSERT_FALSE(processName.empty());
    ListViewSetItemText(mainwin::WindowList, 0, 5, "marker");
    testsupport::MoveMouseTo(onProbe.x, onProbe.y);
    ASSERT_TRUE(PumpUntil([&] { return WindowFromPoint(onProbe) == probe; }));
    INPUT in[3] = {};
    for (INPUT& i : in) i.type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dx = static_cast<LONG>((c.releaseAt.x * 65535.0) / (GetSystemMetrics(SM_CXSCREEN) - 1) + 0.5);
    in[1].mi.dy = static_cast<LONG>((c.releaseAt.y * 65535.0) / (GetSystemMetrics(SM_CYSCREEN) - 1) + 0.5);
    in[1].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ASSERT_EQ(3u, SendInput(3, in, sizeof(INPUT)));
    if (c.releaseOnProbe) {
      // The release ran: it filled the process cells again.
      ASSERT_TRUE(PumpUntil([&] { return ListViewGetItemText(mainwin::WindowList, 0, 5) == processName; }));
    }
    // No drag is left behind: neither the capture nor the timer, and the box keeps the
    // window it had although the cursor rests on another.
    EXPECT_FALSE(PumpUntil(dragging, 500));
    EXPECT_EQ(nullptr, GetCapture());
    EXPECT_EQ(0, GetTimerInterval(mainwin::DetectorTimer));
    EXPECT_EQ(inspected, GetControlText(mainwin::HandleEdit));
  }
}

TEST_F(ProbeTest, WindowUnderCursorTakesTheSmallestVisibleWindowAtThePoint) {
  testsupport::FixtureProcess fx("siblings", {"10"});
  ASSERT_TRUE(fx.ready());
  const RECT rc = OnTop(fx.window("parent"));
  const struct {
    const char* why;
    int x, y;
    const char* expected;
  } cases[] = {
      {"inner is the smallest visible there; unseen is smaller but hidden", 70, 70, "inner"},
      {"equal follows front and is as large, so front stays", 25, 25, "front"},
      {"a child with no other window at the point", 505, 305, "mover"},
      {"the parent itself, a top-level window", 590, 390, "parent"},
  };
  for (const auto& c : cases) {
    RestCursorAt(POINT{rc.left + c.x, rc.top + c.y});
    EXPECT_EQ(fx.window(c.expected), WindowUnderCursor()) << c.why;
  }
}

TEST_F(ProbeTest, ASiblingMovingUnderAStillCursorIsFoundWithinAQuarterSecond) {
  testsupport::FixtureProcess fx("siblings", {"100"});
  ASSERT_TRUE(fx.ready());
  const RECT rc = OnTop(fx.window("parent"));
  const POINT at{rc.left + 70, rc.top + 70};
  RestCursorAt(at);
  ASSERT_EQ(fx.window("inner"), WindowUnderCursor());
  // The mover lies below front, which stays the window at the point: only a new look
  // at the siblings finds that the mover is now the smallest there.
  SetWindowPos(fx.window("mover"), nullptr, 65, 65, 10, 10, SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_EQ(fx.window("front"), WindowFromPoint(at));
  const DWORD moved = GetTickCount();
  HWND found = nullptr;
  while (GetTickCount() - moved < 2000 && (found = WindowUnderCursor()) != fx.window("mover")) {
  }
  EXPECT_EQ(fx.window("mover"), found);
  EXPECT_LT(GetTickCount() - moved, 400u);
}

TEST_F(ProbeTest, ASiblingMovingUnderTheHeldProbeIsInspected) {
  testsupport::FixtureProcess fx("siblings", {"100"});
  ASSERT_TRUE(fx.ready());
  ASSERT_TRUE(LoadWindow(WindowId::Main, {}, false));
  const RECT rc = OnTop(fx.window("parent"));
  SetForegroundWindow(WindowHandle(WindowId::Main));
  HWND probe = ControlHandle(mainwin::Detector);
  const POINT onProbe = testsupport::CentreOf(probe);
  testsupport::MoveMouseTo(onProbe.x, onProbe.y);
  ASSERT_TRUE(PumpUntil([&] { return WindowFromPoint(onProbe) == probe; }));
  testsupport::MouseButton(MOUSEEVENTF_LEFTDOWN);
  ASSERT_TRUE(PumpUntil([] { return GetTimerInterval(mainwin::DetectorTimer) == 1; }));
  testsupport::MoveMouseTo(rc.left + 70, rc.top + 70);
  const auto inspecting = [&](const char* key) {
    const Text handle = HandleText(fx.window(key));
    return [handle] { return GetControlText(mainwin::HandleEdit) == handle; };
  };
  ASSERT_TRUE(PumpUntil(inspecting("inner")));
  SetWindowPos(fx.window("mover"), nullptr, 65, 65, 10, 10, SWP_NOZORDER | SWP_NOACTIVATE);
  // Found within a quarter second; the repaint and the refresh of the list that follow
  // take their own time.
  EXPECT_TRUE(PumpUntil(inspecting("mover"), 3000));
  EXPECT_EQ("FixtureChild", ListViewGetItemText(mainwin::WindowList, 0, 3));
  EXPECT_EQ("mover", ListViewGetItemText(mainwin::WindowList, 0, 4));
  testsupport::MouseButton(MOUSEEVENTF_LEFTUP);
  EXPECT_TRUE(PumpUntil([] { return GetTimerInterval(mainwin::DetectorTimer) == 0; }));
}

TEST_F(ProbeTest, AnUnchangedLookupCostsAboutWhatTheSystemsLookupCosts) {
  // Over a child with 100 siblings: looking at every sibling on every tick cost the
  // probe some 30 times the system's own lookup.
  testsupport::FixtureProcess fx("siblings", {"100"});
  ASSERT_TRUE(fx.ready());
  const RECT rc = OnTop(fx.window("plain"));
  RestCursorAt(POINT{rc.left + 70, rc.top + 70});
  ASSERT_EQ(fx.window("plainfront"), WindowUnderCursor());
  const auto seconds = [] {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
  };
  double lookup = 1e9, floor = 1e9;
  for (int round = 0; round < 5; ++round) {
    double start = seconds();
    for (int i = 0; i < 20; ++i) WindowUnderCursor();
    lookup = std::min(lookup, seconds() - start);
    start = seconds();
    for (int i = 0; i < 20; ++i) {
      POINT pt;
      GetCursorPos(&pt);
      WindowFromPoint(pt);
    }
    floor = std::min(floor, seconds() - start);
  }
  EXPECT_LT(lookup, 4 * floor) << lookup * 1e6 / 20 << " us against " << floor * 1e6 / 20 << " us";
}

TEST_F(ProbeTest, TenThousandFramesLeaveObjectCountsWhereTheyWere) {
  testsupport::FixtureProcess fx("single");
  ASSERT_TRUE(fx.ready());
  HWND top = fx.window("top");
  DrawWindowFrame(top, 5, {}, false);
  DrawWindowFrame(top, 5, {}, false);
  const int gdi = testsupport::CountGdiObjects();
  const int user = testsupport::CountUserObjects();
  for (int i = 0; i < 10000; ++i) DrawWindowFrame(top, 5, {}, false);
  EXPECT_EQ(gdi, testsupport::CountGdiObjects());
  EXPECT_EQ(user, testsupport::CountUserObjects());
}
