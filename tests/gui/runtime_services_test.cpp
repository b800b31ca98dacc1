// Runtime services that read other programs' windows and the clipboard.
#include <gtest/gtest.h>
#include <windows.h>

#include "support/clipboard.h"
#include "support/fixture_client.h"
#include "system/runtime.h"

using namespace tarvik;

TEST(RuntimeServices, ClipboardTakesTheTextWithItsTerminatingZero) {
  // Non-ASCII text is used so that a wrong conversion between the program's text and the
  // clipboard's would show.
  ASSERT_TRUE(SetClipboardText("复制 12345"));
  EXPECT_EQ("复制 12345", testsupport::ClipboardText());
  // Empty text counts as a success too, not as a failure to set.
  ASSERT_TRUE(SetClipboardText(""));
}

TEST(RuntimeServices, TitleAndClassOfAnotherProcessWindow) {
  testsupport::FixtureProcess fx("single");
  ASSERT_TRUE(fx.ready());
  EXPECT_EQ("Fixture single", GetWindowTitle(fx.window("top")));
  EXPECT_EQ("FixtureTop", GetWindowClassName(fx.window("top")));
  EXPECT_EQ("", GetWindowTitle(nullptr));
  // A handle value that names no window gives empty text, as null does for the title.
  EXPECT_EQ("", GetWindowClassName(reinterpret_cast<HWND>(static_cast<INT_PTR>(0x7FFFFFF0))));
}

TEST(RuntimeServices, EnvironmentAndResources) {
  EXPECT_FALSE(GetEnvironmentText("SystemRoot").empty());
  // Missing variables and missing resources are reported by an empty result.
  EXPECT_EQ("", GetEnvironmentText("TARVIK_SURELY_UNSET_VARIABLE"));
  EXPECT_FALSE(LoadResourceBytes("DETECTOR_CURSOR").empty());
  EXPECT_TRUE(LoadResourceBytes("NO_SUCH_RESOURCE").empty());
}
