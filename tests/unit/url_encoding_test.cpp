// The web-search encoding of a text and the code-page conversions it rests on.
#include <gtest/gtest.h>

#include "processes/url_encoding.h"

using namespace tarvik;

TEST(UrlEncodeTest, Table) {
  const struct {
    const char* text;
    Optional<bool> keep;
    Optional<bool> utf8;
    const char* encoded;
  } cases[] = {
      {"", {}, {}, ""},
      {"", true, true, ""},
      {"abc", {}, {}, "%61%62%63"},
      {"abc", true, {}, "abc"},
      {"abc", false, false, "%61%62%63"},
      {"\t.", {}, {}, "%09%2E"},
      {"进程", {}, {}, "%BD%F8%B3%CC"},
      {"进程", {}, true, "%E8%BF%9B%E7%A8%8B"},
      {"进程", true, true, "%E8%BF%9B%E7%A8%8B"},
      {"-./09AZaz_~ +", true, {}, "-.%2F09AZaz%5F%7E%20%2B"},
      {"\xFF", {}, {}, "%FF"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Text(c.encoded), UrlEncode(c.text, c.keep, c.utf8)) << c.text;
}

TEST(CodePageConversionTest, DefaultsAndRoundTrips) {
  // Omitted code pages: the text is read as UTF-8 and written in the ANSI code page (936).
  const ByteSet wide = MultiByteToWide("\xE8\xBF\x9B");
  EXPECT_EQ((ByteSet{0xDB, 0x8F, 0x00, 0x00}), wide);
  EXPECT_EQ("进", WideToMultiByte(wide));
  EXPECT_EQ("\xE8\xBF\x9B", WideToMultiByte(wide, 65001u));
  EXPECT_EQ("\xE8\xBF\x9B\xE7\xA8\x8B", GbkToUtf8("进程"));
  EXPECT_EQ("进程", WideToMultiByte(MultiByteToWide(GbkToUtf8("进程"))));
  EXPECT_TRUE(MultiByteToWide("").empty());
  EXPECT_EQ("", WideToMultiByte(ByteSet()));
  // Without its terminating zero unit a wide text is read to its end, no further.
  EXPECT_EQ("ab", WideToMultiByte(ByteSet{'a', 0, 'b', 0}));
  // Both stop at the first zero: the text's zero byte, the wide text's zero unit.
  EXPECT_EQ((ByteSet{'a', 0, 0, 0}), MultiByteToWide(Text("a\0b", 3)));
  EXPECT_EQ((ByteSet{0, 0}), MultiByteToWide(Text("\0b", 2)));
  EXPECT_EQ("a", WideToMultiByte(ByteSet{'a', 0, 0, 0, 'b', 0}));
  // A code page the system does not know converts nothing.
  EXPECT_TRUE(MultiByteToWide("abc", 12345u).empty());
  EXPECT_EQ("", WideToMultiByte(ByteSet{'a', 0}, 12345u));
}
