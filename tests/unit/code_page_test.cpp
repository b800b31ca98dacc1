// Conversions between a code page's bytes and UTF-16.
#include "system/code_page.h"

#include <windows.h>

#include <gtest/gtest.h>

using namespace tarvik;

TEST(CodePageTest, BothWaysInGbkAndUtf8) {
  const struct {
    const char* name;
    Text bytes;
    unsigned codePage;
    std::wstring wide;
  } cases[] = {
      {"GBK", "进程", 936, L"\x8FDB\x7A0B"},
      {"UTF-8", "\xE8\xBF\x9B\xE7\xA8\x8B", CP_UTF8, L"\x8FDB\x7A0B"},
      {"ASCII", "abc", 936, L"abc"},
      {"zeros within the text", Text("a\0b", 3), 936, std::wstring(L"a\0b", 3)},
      {"nothing", "", 936, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.wide, CodePageToWide(c.bytes, c.codePage));
    EXPECT_EQ(c.bytes, WideToCodePage(c.wide.data(), c.wide.size(), c.codePage));
  }
}

TEST(CodePageTest, CountAndFlagsAreHonoured) {
  const wchar_t name[] = L"ab\x8FDB";
  EXPECT_EQ("a", WideToCodePage(name, 1, 936)) << "no unit beyond the count is read";
  EXPECT_EQ("", WideToCodePage(nullptr, 0, 936));
  // e with a combining acute accent: composed, it is a GBK character of its own.
  const wchar_t accented[] = L"e\x0301";
  EXPECT_EQ("\xA8\xA6", WideToCodePage(accented, 2, 936, WC_COMPOSITECHECK));
}
