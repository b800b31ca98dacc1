// The handle box and its hint under real input: a press on the hint hides it, every
// keystroke in the box refreshes the list, and the process-name hint hands the focus on.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "inspector/main_window.h"
#include "inspector/window_list.h"
#include "inspector/window_queries.h"
#include "support/fixture_client.h"
#include "support/gui_driver.h"
#include "support/main_window_session.h"

using namespace tarvik;
using testsupport::FixtureProcess;
using testsupport::MainWindowSession;
using testsupport::PressKey;
using testsupport::PumpUntil;

namespace {

POINT CentreOf(const Ctl& control) { return testsupport::CentreOf(ControlHandle(control)); }

class HandleBoxInput : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session_.opened());
    ASSERT_TRUE(testsupport::BringToFront(session_.window()));
  }
  MainWindowSession session_;
};

}  // namespace

TEST_F(HandleBoxInput, HintGoesAtTheFirstCharacterAndEveryKeystrokeRefreshes) {
  FixtureProcess fx("family");
  ASSERT_TRUE(fx.ready());
  HWND edit = ControlHandle(mainwin::HandleEdit);
  HWND hint = ControlHandle(mainwin::HandleHint);

  // Writing nothing leaves the hint; it lies over the box and takes the press.
  SetControlText(mainwin::HandleEdit, "");
  EXPECT_TRUE(IsControlVisible(mainwin::HandleHint));
  const POINT at = CentreOf(mainwin::HandleHint);
  ASSERT_EQ(hint, WindowFromPoint(at));
  testsupport::ClickAt(at);
  ASSERT_TRUE(PumpUntil([] { return !IsControlVisible(mainwin::HandleHint); }));
  EXPECT_NE(edit, GetFocus());  // the press on the hint does not focus the box
  ASSERT_EQ(edit, WindowFromPoint(at));
  testsupport::ClickAt(at);
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == edit; }));

  const std::string handle = testsupport::HandleText(fx.window("top"));
  std::string typed;
  for (char digit : handle) {
    typed += digit;
    PressKey(static_cast<WORD>(digit));
    EXPECT_TRUE(PumpUntil([&] { return session_.cell(0, WindowListRow::kHandle) == typed; })) << typed;
  }
  EXPECT_EQ(5, session_.rows());
  EXPECT_EQ("FixtureTop", session_.cell(0, WindowListRow::kClassName));
  // A character the box refuses changes nothing.
  PressKey('A');
  EXPECT_FALSE(PumpUntil([&] { return GetControlText(mainwin::HandleEdit) != handle; }, 100));
  EXPECT_EQ(handle, GetControlText(mainwin::HandleEdit));

  while (!typed.empty()) {
    typed.pop_back();
    PressKey(VK_BACK);
    EXPECT_TRUE(PumpUntil([&] { return session_.cell(0, WindowListRow::kHandle) == typed; })) << typed;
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
  testsupport::ClickAt(at);
  ASSERT_TRUE(PumpUntil([] { return !IsControlVisible(mainwin::ProcessNameHint); }));
  EXPECT_EQ(ControlHandle(mainwin::ProcessNameEdit), GetFocus());
  EXPECT_TRUE(IsControlVisible(mainwin::HandleHint));
}
