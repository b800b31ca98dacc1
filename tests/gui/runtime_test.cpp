// The windowing runtime's promises to the handlers: event order, one content-changed
// event per program write, single instances, modal windows, Esc, the handle box's
// character filter, timers and DoEvents.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "inspector/main_window.h"
#include "support/gui_driver.h"
#include "support/main_window_session.h"
#include "system/runtime.h"

using namespace tarvik;
using testsupport::PumpUntil;

namespace {

// Log shared by the handlers and the tests. The handlers capture nothing, so they can report only
// through globals; SetUp empties it, and tests clear it again before the part they measure.
std::vector<std::string> g_events;

void Record(const char* what) { g_events.push_back(what); }

// Descriptions are UTF-8, as in res/. A small window in the slot of the snapshot
// window, with an edit box whose created
// handler writes it.
const char kProbeWindow[] = u8R"(
window ProbeWindow
caption "探针窗口"
size 300 200
border sizable
buttons close minimize maximize
on created ProbeCreated
on moved ProbeMoved
on resized ProbeResized
control 编辑框 edit 10 10 100 24
  flags visible tabstop
  on changed ProbeChanged
control 时钟 timer
  on tick ProbeTick
)";

// Has no handlers and no controls: it serves only as something to open modally, in the slot of the
// module list.
const char kModalWindow[] = u8R"(
window ModalWindow
caption "模态窗口"
size 200 120
border fixed
buttons close
)";

const Ctl kProbeEdit{WindowId::Snapshot, "编辑框"};
const Ctl kProbeTimer{WindowId::Snapshot, "时钟"};
int g_ticks = 0;

// The names must match those after "on" in the probe's description. ProbeCreated logs on both
// sides of its write, so that a change raised inside the write shows up between the two entries.
const HandlerBinding kProbeHandlers[] = {
    {"ProbeCreated", [](const EventArgs&) {
       Record("created");
       SetControlText(kProbeEdit, "写入");
       Record("after write");
     }},
    {"ProbeMoved", [](const EventArgs&) { Record("moved"); }},
    {"ProbeResized", [](const EventArgs&) { Record("resized"); }},
    {"ProbeChanged", [](const EventArgs&) { Record("changed"); }},
    {"ProbeTick", [](const EventArgs&) { ++g_ticks; }},
};

// Starts the program's runtime first and then puts the probe handlers and descriptions in, so the
// snapshot and module list slots hold the small test windows.
class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_events.clear();
    g_ticks = 0;
    testsupport::StartProgramRuntime();
    RuntimeStartup(kProbeHandlers, static_cast<int>(std::size(kProbeHandlers)));
    std::string error;
    ASSERT_TRUE(DefineWindow(WindowId::Snapshot, kProbeWindow, error)) << error;
    ASSERT_TRUE(DefineWindow(WindowId::ModuleList, kModalWindow, error)) << error;
  }
  // Covers the windows these tests load. One left open would be restored by the next test's
  // LoadWindow instead of being created, and its created event would be missing.
  void TearDown() override {
    for (WindowId w : {WindowId::ModuleList, WindowId::Snapshot, WindowId::Transparency, WindowId::ProcessManager,
                       WindowId::Main})
      UnloadWindow(w);
  }
};

}  // namespace

// The handler logs "created", its write logs "changed" before returning, and then comes "after
// write". Moved and resized follow once the created handler is done.
TEST_F(RuntimeTest, CreatedMovedResizedRunInOrderAndEachWriteRaisesOneChange) {
  ASSERT_TRUE(LoadWindow(WindowId::Snapshot, {}, false));
  const std::vector<std::string> expected = {"created", "changed", "after write", "moved", "resized"};
  EXPECT_EQ(expected, g_events) << "the change is raised inside the write, before it returns";
  g_events.clear();
  SetControlText(kProbeEdit, "写入");  // the same text again
  SetControlText(kProbeEdit, "");
  // Waits 50 ms for a third event that must not come. Writing the same text again counts as a
  // change, so two writes make exactly two events.
  EXPECT_FALSE(PumpUntil([] { return g_events.size() > 2; }, 50)) << "no change raised later";
  EXPECT_EQ((std::vector<std::string>{"changed", "changed"}), g_events);
  EXPECT_EQ("", GetControlText(kProbeEdit));
}

TEST_F(RuntimeTest, EveryWindowOpensCentredFromTheSizeItReallyHas) {
  // Wider and taller than any screen here: the system makes it smaller than stored.
  const char kHugeWindow[] = u8R"(
window HugeWindow
caption "巨大窗口"
size 4000 3000
border fixed
buttons close
)";
  std::string error;
  ASSERT_TRUE(DefineWindow(WindowId::Transparency, kHugeWindow, error)) << error;
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  struct Case {
    const char* what;
    WindowId window;
  };
  const Case cases[] = {
      {"main window", WindowId::Main},
      {"process manager, 1600 pixels wide", WindowId::ProcessManager},
      {"a window larger than the screen", WindowId::Transparency},
      {"a small window", WindowId::Snapshot},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(LoadWindow(c.window, {}, false));
    RECT outer{};
    ASSERT_TRUE(GetWindowRect(WindowHandle(c.window), &outer));
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    EXPECT_LE(width, screenWidth);
    EXPECT_LE(height, screenHeight);
    // On a 1920 x 1080 screen a 300 x 200 window belongs at (810, 440). The size is read back from
    // the window, not taken from its description: centring by a stored width of 4000 would put the
    // left edge at -1040.
    EXPECT_EQ((screenWidth - width) / 2, outer.left) << width << " x " << height;
    EXPECT_EQ((screenHeight - height) / 2, outer.top) << width << " x " << height;
    EXPECT_GE(outer.left, 0);
    EXPECT_GE(outer.top, 0);
  }
}

TEST_F(RuntimeTest, TypingRaisesTheChangeOncePerKeystroke) {
  ASSERT_TRUE(LoadWindow(WindowId::Snapshot, {}, false));
  SetForegroundWindow(WindowHandle(WindowId::Snapshot));
  FocusControl(kProbeEdit);
  // The created handler has already written to the box, so it is emptied first. Emptying raises a
  // change itself, which is why the log is cleared after this line and not before.
  SetControlText(kProbeEdit, "");
  g_events.clear();
  testsupport::TypeAscii("ab");
  ASSERT_TRUE(PumpUntil([] { return GetControlText(kProbeEdit) == "ab"; }));
  EXPECT_FALSE(PumpUntil([] { return g_events.size() > 2; }, 50)) << "no change raised later";
  EXPECT_EQ((std::vector<std::string>{"changed", "changed"}), g_events);
}

TEST_F(RuntimeTest, SecondLoadOnlyRestoresTheOpenWindow) {
  ASSERT_TRUE(LoadWindow(WindowId::Snapshot, {}, false));
  HWND first = WindowHandle(WindowId::Snapshot);
  ShowWindow(first, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(first));
  g_events.clear();
  ASSERT_TRUE(LoadWindow(WindowId::Snapshot, {}, false));
  EXPECT_EQ(first, WindowHandle(WindowId::Snapshot));
  EXPECT_FALSE(IsIconic(first));
  // Other events are allowed here, since restoring a minimised window may move or resize it.
  for (const std::string& e : g_events) EXPECT_NE("created", e) << "no second instance is created";
}

TEST_F(RuntimeTest, ModalWindowDisablesTheOthersAndGivesBackTheirState) {
  ASSERT_TRUE(LoadWindow(WindowId::Main, {}, false));
  ASSERT_TRUE(LoadWindow(WindowId::Snapshot, {}, false));
  HWND main = WindowHandle(WindowId::Main);
  HWND probe = WindowHandle(WindowId::Snapshot);
  EnableWindow(probe, FALSE);  // already disabled: must stay so afterwards
  // Static because the timer callback must convert to a plain function pointer and so can't
  // capture locals.
  static bool s_mainDisabledMeanwhile = false;
  static HWND s_main = main;
  // The initialiser above runs only once per program run; this assignment gives a repeated test
  // its new window.
  s_main = main;
  // Has to be set before the modal load, which doesn't return until its window closes. The
  // callback then runs from inside that load, stops its own timer, notes the main window's state
  // and closes the modal window.
  SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR id, DWORD) WINAPI {
    KillTimer(nullptr, id);
    s_mainDisabledMeanwhile = !IsWindowEnabled(s_main);
    UnloadWindow(WindowId::ModuleList);
  });
  ASSERT_TRUE(LoadWindow(WindowId::ModuleList, WindowId::Main, true));
  EXPECT_FALSE(IsWindowOpen(WindowId::ModuleList)) << "a modal load returns once the window has closed";
  EXPECT_TRUE(s_mainDisabledMeanwhile);
  EXPECT_TRUE(IsWindowEnabled(main));
  // The probe was disabled before the modal load, so enabling all windows afterwards would be
  // wrong: each gets back the state it had.
  EXPECT_FALSE(IsWindowEnabled(probe));
}

// Two windows are open, and each Esc must close the focused one and leave the other alone.
TEST_F(RuntimeTest, EscapeClosesTheWindowWithTheFocus) {
  ASSERT_TRUE(LoadWindow(WindowId::Main, {}, false));
  ASSERT_TRUE(LoadWindow(WindowId::Snapshot, {}, false));
  SetForegroundWindow(WindowHandle(WindowId::Snapshot));
  FocusControl(kProbeEdit);
  testsupport::PressKey(VK_ESCAPE);
  ASSERT_TRUE(PumpUntil([] { return !IsWindowOpen(WindowId::Snapshot); }));
  EXPECT_TRUE(IsWindowOpen(WindowId::Main));
  SetForegroundWindow(WindowHandle(WindowId::Main));
  FocusControl(mainwin::HandleEdit);
  testsupport::PressKey(VK_ESCAPE);
  EXPECT_TRUE(PumpUntil([] { return !IsWindowOpen(WindowId::Main); }));
}

TEST_F(RuntimeTest, HandleBoxRefusesTypedLettersButTakesPastedText) {
  ASSERT_TRUE(LoadWindow(WindowId::Main, {}, false));
  SetForegroundWindow(WindowHandle(WindowId::Main));
  FocusControl(mainwin::HandleEdit);
  // The digit typed last shows once every key before it has been handled.
  testsupport::TypeAscii("1a2-b3 z9");
  ASSERT_TRUE(PumpUntil([] { return GetControlText(mainwin::HandleEdit).find('9') != std::string::npos; }));
  // Of "1a2-b3 z9" the digits and the minus pass, while the letters and the space are dropped.
  EXPECT_EQ("12-39", GetControlText(mainwin::HandleEdit));
  testsupport::PressKey(VK_BACK);  // control keys pass
  ASSERT_TRUE(PumpUntil([] { return GetControlText(mainwin::HandleEdit) == "12-3"; }));
  // Pasting isn't filtered: "x9" goes in whole after "12-3", letter included.
  ASSERT_TRUE(SetClipboardText("x9"));
  testsupport::Key(VK_CONTROL, false);
  testsupport::PressKey('V');
  testsupport::Key(VK_CONTROL, true);
  EXPECT_TRUE(PumpUntil([] { return GetControlText(mainwin::HandleEdit) == "12-3x9"; }))
      << GetControlText(mainwin::HandleEdit);
  // The other edit boxes take any text.
  FocusControl(mainwin::TitleEdit);
  testsupport::TypeAscii("ab1");
  EXPECT_TRUE(PumpUntil([] { return GetControlText(mainwin::TitleEdit) == "ab1"; }));
}

TEST_F(RuntimeTest, PressOnTheHintGoesToTheHintWhileItIsShown) {
  static int s_hint = 0;
  s_hint = 0;
  static const HandlerBinding hint[] = {{"OnHandleHintPressed", [](const EventArgs&) { ++s_hint; }}};
  RuntimeStartup(hint, 1);
  ASSERT_TRUE(LoadWindow(WindowId::Main, {}, false));
  SetForegroundWindow(WindowHandle(WindowId::Main));
  // Taken while the hint is visible and used for both clicks, so the second one lands on the same
  // spot with the hint out of the way.
  const POINT p = testsupport::CentreOf(ControlHandle(mainwin::HandleHint));
  testsupport::ClickAt(p.x, p.y);
  ASSERT_TRUE(PumpUntil([] { return s_hint == 1; }));
  SetControlVisible(mainwin::HandleHint, false);
  testsupport::ClickAt(p.x, p.y);
  EXPECT_TRUE(PumpUntil([] { return GetFocus() == ControlHandle(mainwin::HandleEdit); }));
  EXPECT_EQ(1, s_hint) << "a hidden hint lets the press through to its edit box";
  EXPECT_EQ(ControlHandle(mainwin::HandleEdit), GetFocus());
}

TEST_F(RuntimeTest, TimerRunsAboveZeroAndStopsAtZero) {
  ASSERT_TRUE(LoadWindow(WindowId::Snapshot, {}, false));
  SetTimerInterval(kProbeTimer, 10);
  EXPECT_EQ(10, GetTimerInterval(kProbeTimer));
  // Three ticks show that the timer repeats and doesn't fire just once.
  ASSERT_TRUE(PumpUntil([] { return g_ticks >= 3; }));
  SetTimerInterval(kProbeTimer, 0);
  testsupport::PumpOnce();  // a tick already queued may still be handled
  const int stopped = g_ticks;
  // Waits ten times the former interval for a tick that must not come.
  EXPECT_FALSE(PumpUntil([&] { return g_ticks != stopped; }, 100));
  EXPECT_EQ(stopped, g_ticks);
  // A negative interval reads back as 0, the stopped state.
  SetTimerInterval(kProbeTimer, -5);
  EXPECT_EQ(0, GetTimerInterval(kProbeTimer));
}

TEST(RuntimeLoop, DoEventsStopsBeforeTheQuitMessageAndLeavesItQueued) {
  RuntimeStartup(nullptr, 0);
  static int s_before = 0;
  s_before = 0;
  HWND sink = CreateWindowA("STATIC", "", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
  // The unary plus turns the lambda into a function pointer, which the cast needs. The
  // message-only window counts the WM_APP messages that DoEvents dispatches to it.
  SetWindowLongPtrA(sink, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) WINAPI -> LRESULT {
                      if (m == WM_APP) ++s_before;
                      return DefWindowProcA(h, m, w, l);
                    }));
  PostMessageA(sink, WM_APP, 0, 0);
  PostQuitMessage(7);
  DoEvents();
  EXPECT_EQ(1, s_before);
  MSG msg;
  // DoEvents must leave the quit message for the outer loop, with its exit code 7 still in wParam;
  // swallowing it would keep the program running.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(static_cast<UINT>(WM_QUIT), msg.message);
  EXPECT_EQ(7u, msg.wParam);
  DestroyWindow(sink);
}

TEST(RuntimeLoop, UnknownWindowCannotBeLoaded) {
  RuntimeStartup(nullptr, 0);
  EXPECT_FALSE(LoadWindow(static_cast<WindowId>(17), {}, false));
  std::string error;
  // The unknown control type stands on the second line, and the error text counts lines from 1.
  EXPECT_FALSE(DefineWindow(WindowId::Transparency, "window X\ncontrol a nonsense\n", error));
  EXPECT_NE(std::string::npos, error.find("line 2"));
}
