// A thousand refreshes leave the process's GDI, USER and kernel handle counts where they
// started (see support/handle_counts.h for how they are counted under Wine).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "inspector/main_window.h"
#include "inspector/window_list.h"
#include "support/fixture_client.h"
#include "support/handle_counts.h"
#include "support/main_window_session.h"

using namespace tarvik;
using testsupport::CurrentHandleCounts;
using testsupport::FixtureProcess;
using testsupport::HandleCounts;
using testsupport::HandleText;
using testsupport::MainWindowSession;

TEST(WindowListLeaks, AThousandRefreshesKeepEveryHandleCount) {
  MainWindowSession session;
  ASSERT_TRUE(session.opened());
  FixtureProcess fx("family");
  ASSERT_TRUE(fx.ready());
  // Windows of every kind, and text that names none.
  const std::string inspected[] = {
      HandleText(fx.window("top")),    HandleText(fx.window("child111")), HandleText(fx.window("popupchild")),
      HandleText(fx.window("hidden")), HandleText(fx.window("zero")),     HandleText(session.window()),
      "0",                             "-1",
  };
  constexpr int kKinds = sizeof inspected / sizeof inspected[0];
  auto refresh = [&](int i) {
    SetControlText(mainwin::HandleEdit, inspected[i % kKinds]);
    if (i % 50 == 0) RefreshProcessColumns();
  };
  for (int i = 0; i < 2 * kKinds; ++i) refresh(i);
  const HandleCounts before = CurrentHandleCounts();
  for (int i = 0; i < 1000; ++i) refresh(i);
  const HandleCounts after = CurrentHandleCounts();
  EXPECT_EQ(before.gdi, after.gdi);
  EXPECT_EQ(before.user, after.user);
  EXPECT_EQ(before.kernel, after.kernel);
}
