// Texts about windows: a rectangle's size as the window list shows it, and the class
// filter that only spaces leave empty.
#include <gtest/gtest.h>

#include "inspector/window_list.h"
#include "inspector/window_queries.h"

using namespace tarvik;

TEST(SizeText, WidthTimesHeight) {
  EXPECT_EQ("100 x 50", SizeText(RECT{10, 20, 110, 70}));
  EXPECT_EQ("1200 x 649", SizeText(RECT{-8, -8, 1192, 641}));
  EXPECT_EQ("0 x 0", SizeText(RECT{0, 0, 0, 0}));
  EXPECT_EQ("-5 x -6", SizeText(RECT{0, 0, -5, -6}));
  // No overflow for any rectangle the system could give.
  EXPECT_EQ("4294967295 x 1", SizeText(RECT{-2147483647 - 1, 0, 2147483647, 1}));
}

TEST(ClassFilter, OnlySpacesMeanNoFilter) {
  struct Case {
    const char* filter;
    const char* expected;
  };
  const Case cases[] = {
      {"", ""},
      {" ", ""},
      {"    ", ""},
      {"\xA1\xA1", ""},
      {" \xA1\xA1 \xA1\xA1", ""},
      {" Edit ", " Edit "},
      {"\t", "\t"},
      {"\xA1", "\xA1"},               // half a full-width space
      {"\xB0\xA1\xA1", "\xB0\xA1\xA1"},  // a character, then half a space
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, NormalizeClassFilter(c.filter)) << c.filter;
}
