// The handle box and its hint under real input: a press on the hint hides it, every
// keystroke in the box refreshes the list, and the process-name hint hands the focus on.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "inspector/main_window.h"
#include "inspector/window_list.h"
#include "inspector/window_queries.h"
#include "support/fixture_client.h"
#include "support/main_window_session.h"

using namespace tarvik;
using testsupport::FixtureProcess;
using testsupport::MainWindowSession;

namespace {

POINT CentreOf(const Ctl& control) {
  RECT rc{};
  GetWindowRect(ControlHandle(control), &rc);
  return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

void Click(POINT at) {
  const int w = GetSystemMetrics(SM_CXSCREEN);
  const int h = GetSystemMetrics(SM_CYSCREEN);
  INPUT in[3] = {};
  for (INPUT& i : in) i.type = INPUT_MOUSE;
  in[0].mi.dx = static_cast<LONG>(at.x * 65535LL / (w - 1));
  in[0].mi.dy = static_cast<LONG>(at.y * 65535LL / (h - 1));
  in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(3, in, sizeof(INPUT));
}

void Key(WORD vk) {
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
}

class HandleBoxInput : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session_.opened());
    SetForegroundWindow(session_.window());
    ASSERT_TRUE(MainWindowSession::PumpUntil([&] { return GetForegroundWindow() == session_.window(); }));
  }
  MainWindowSession session_;
};

}  // namespace

TEST_F(HandleBoxInput, HintGoesAtTheFirstCharacterAndEveryKeystrokeRefreshes) {
  FixtureProcess fx("family");
  ASSERT_TRUE(fx.ready());
  SetForegroundWindow(session_.window());
  HWND edit = ControlHandle(mainwin::HandleEdit);
  HWND hint = ControlHandle(mainwin::HandleHint);

  // Writing nothing leaves the hint; it lies over the box and takes the press.
  SetControlText(mainwin::HandleEdit, "");
  EXPECT_TRUE(IsControlVisible(mainwin::HandleHint));
  const POINT at = CentreOf(mainwin::HandleHint);
  ASSERT_EQ(hint, WindowFromPoint(at));
  Click(at);
  ASSERT_TRUE(MainWindowSession::PumpUntil([] { return !IsControlVisible(mainwin::HandleHint); }));
  EXPECT_NE(edit, GetFocus());  // the press on the hint does not focus the box
  ASSERT_EQ(edit, WindowFromPoint(at));
  Click(at);
  ASSERT_TRUE(MainWindowSession::PumpUntil([&] { return GetFocus() == edit; }));

  const std::string handle = ToText(FromHwnd(fx.window("top")));
  std::string typed;
  for (char digit : handle) {
    typed += digit;
    Key(static_cast<WORD>(digit));
    EXPECT_TRUE(MainWindowSession::PumpUntil([&] { return session_.cell(0, WindowListRow::kHandle) == typed; }))
        << typed;
  }
  EXPECT_EQ(5, session_.rows());
  EXPECT_EQ("FixtureTop", session_.cell(0, WindowListRow::kClassName));
  // A character the box refuses changes nothing.
  Key('A');
  MainWindowSession::PumpUntil([] { return false; }, 100);
  EXPECT_EQ(handle, GetControlText(mainwin::HandleEdit));

  while (!typed.empty()) {
    typed.pop_back();
    Key(VK_BACK);
    EXPECT_TRUE(MainWindowSession::PumpUntil([&] { return session_.cell(0, WindowListRow::kHandle) == typed; }))
        << typed;
  }
  // The last deletion refreshes with handle 0; the hint stays hidden.
  EXPECT_EQ(1, session_.rows());
  EXPECT_EQ("0", session_.cell(0, WindowListRow::kProcessId));
  EXPECT_FALSE(IsControlVisible(mainwin::HandleHint));
}

TEST_F(HandleBoxInput, ProgramWriteHidesTheHintOnlyForText) {
  SetControlText(mainwin::HandleEdit, "");
  EXPECT_TRUE(IsControlVisible(mainwin::HandleHint));
  EXPECT_EQ(1, session_.rows());
  SetControlText(mainwin::HandleEdit, "abc");
  EXPECT_FALSE(IsControlVisible(mainwin::HandleHint));
  SetControlText(mainwin::HandleEdit, "");
  EXPECT_FALSE(IsControlVisible(mainwin::HandleHint));
}

TEST_F(HandleBoxInput, PressOnTheProcessNameHintHidesItAndFocusesItsBox) {
  const POINT at = CentreOf(mainwin::ProcessNameHint);
  ASSERT_EQ(ControlHandle(mainwin::ProcessNameHint), WindowFromPoint(at));
  Click(at);
  ASSERT_TRUE(MainWindowSession::PumpUntil([] { return !IsControlVisible(mainwin::ProcessNameHint); }));
  EXPECT_EQ(ControlHandle(mainwin::ProcessNameEdit), GetFocus());
  EXPECT_TRUE(IsControlVisible(mainwin::HandleHint));
}
