// The fixture program as the tests use it: it reports its windows, and ends when asked.
#include <gtest/gtest.h>
#include <windows.h>

#include "support/fixture_client.h"

TEST(FixtureHarness, ReportsItsWindowsAndEnds) {
  testsupport::FixtureProcess fx("single");
  ASSERT_TRUE(fx.ready());
  HWND top = fx.window("top");
  ASSERT_TRUE(IsWindow(top));
  DWORD pid = 0;
  GetWindowThreadProcessId(top, &pid);
  EXPECT_EQ(fx.pid(), pid);
  fx.End();
  EXPECT_FALSE(IsWindow(top));
}
