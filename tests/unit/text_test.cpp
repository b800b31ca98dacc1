// Text conversions as every handler relies on them; the texts are GBK bytes.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <limits>

#include "common/text.h"

using namespace tarvik;

TEST(ToNumberTest, LeadingNumberOfText) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"", 0},
      {"abc", 0},
      {"12", 12},
      {"  \t42xyz", 42},
      {"-1", -1},
      {"+007", 7},
      {"0x10", 0},
      {"3.75", 3.75},
      {"-.5", -0.5},
      {"1e3", 1000},
      {"2E-2", 0.02},
      {"1e", 1},
      {"1e+", 1},
      {"- 5", 0},
      {".", 0},
      {"１２３", 123},             // full-width digits
      {"－４５", -45},             // full-width minus
      {"＋８", 8},                 // full-width plus
      {"\xA1\xA1" "9", 9},         // ideographic space before the digits
      {"１２．５", 12.5},          // full-width point
      {"中文", 0},
      {"12中文", 12},
      {"inf", 0},
      {"nan", 0},
      {"1234567890123456789012345678901234567890", 1.2345678901234568e39},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.value, ToNumber(Text(c.text))) << c.text;
}

TEST(ToNumberTest, PairsThatBecomeTildeOrAsteriskStopTheNumber) {
  // A1AB is a tilde and A1EE/A1EF asterisks: after the digits they end the number.
  EXPECT_EQ(5, ToNumber(Text("5\xA1\xAB" "3")));
  EXPECT_EQ(6, ToNumber(Text("6\xA1\xEE" "1")));
  EXPECT_EQ(0, ToNumber(Text("\xA1\xEF" "7")));
}

TEST(ToNumberTest, TruncationTowardZeroSaturatesOutsideTheRange) {
  const struct {
    double value;
    std::int32_t expected;
  } cases[] = {
      {2.9, 2},
      {-2.9, -2},
      {0, 0},
      {4294967295.0, std::numeric_limits<std::int32_t>::max()},
      {-1e40, std::numeric_limits<std::int32_t>::min()},
      {std::nan(""), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, TruncateToInt32(c.value)) << c.value;
  EXPECT_EQ(-1, TextToInt("-1"));
  EXPECT_EQ(123, TextToInt("１２３"));
}

TEST(ToTextTest, FormatsEachKind) {
  EXPECT_EQ("-42", ToText(-42));
  EXPECT_EQ("7", ToText(static_cast<short>(7)));
  EXPECT_EQ("255", ToText(static_cast<unsigned char>(255)));
  EXPECT_EQ("1200", ToText(1200.0));
  EXPECT_EQ("0.1", ToText(0.1));
  EXPECT_EQ("1234567890123", ToText(1234567890123.0));
  EXPECT_EQ("1.234567890123e+14", ToText(123456789012345.0));
  EXPECT_EQ("中文", ToText(Text("中文")));
  EXPECT_EQ("ab", ToText(ByteSet{'a', 'b', 0, 'c'}));
  EXPECT_EQ("abc", ToText(ByteSet{'a', 'b', 'c'}));
  EXPECT_EQ("", ToText(ByteSet{}));
  EXPECT_EQ("", ToText(static_cast<const char*>(nullptr)));
}

TEST(CaseTest, ChangesAsciiLettersOnlyAndKeepsDoubleByteCharacters) {
  const struct {
    const char* in;
    const char* lower;
    const char* upper;
  } cases[] = {
      {"ABC xyz 09", "abc xyz 09", "ABC XYZ 09"},
      {"", "", ""},
      // B0 41 and B0 61: double-byte characters whose second byte is an ASCII letter.
      {"\xB0" "A" "B", "\xB0" "A" "b", "\xB0" "A" "B"},
      {"\xB0" "a" "b", "\xB0" "a" "b", "\xB0" "a" "B"},
      {"Notepad.EXE", "notepad.exe", "NOTEPAD.EXE"},
      {"記Z", "記z", "記Z"},
      // 0x80 and 0xFF are no lead bytes of code page 936, but the texts' rule still takes
      // them with the byte after them, in both directions.
      {"\x80" "A" "B", "\x80" "A" "b", "\x80" "A" "B"},
      {"\x80" "a" "b", "\x80" "a" "b", "\x80" "a" "B"},
      {"\xFF" "a", "\xFF" "a", "\xFF" "a"},
      // A last byte of 0x80 or above has no second byte to take.
      {"z\xB0", "z\xB0", "Z\xB0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Text(c.lower), ToLowerCase(c.in)) << c.in;
    EXPECT_EQ(Text(c.upper), ToUpperCase(c.in)) << c.in;
  }
}

TEST(FindTextTest, PositionsAndMisses) {
  const struct {
    const char* text;
    const char* sought;
    Optional<int> start;
    bool ignoreCase;
    int expected;
  } cases[] = {
      {"hello world", "world", {}, false, 7},
      {"hello world", "o", {}, false, 5},
      {"hello world", "o", 6, false, 8},
      {"hello world", "o", 9, false, -1},
      {"hello world", "WORLD", {}, false, -1},
      {"hello world", "WORLD", {}, true, 7},
      {"abc", "abcd", {}, false, -1},
      {"abc", "", {}, false, 1},
      {"abc", "", 3, false, 1},
      {"abc", "", 4, false, -1},
      {"", "", {}, false, -1},
      {"", "a", {}, false, -1},
      {"中文abc", "abc", {}, false, 5},
      {"abc", "c", 0, false, 3},
      // A match never begins at the second byte of a double-byte character: B0 41
      // holds an "A" as its second byte.
      {"\xB0" "A" "A", "A", {}, false, 3},
      {"\xB0" "a", "A", {}, true, -1},
      {"x\xB0" "A", "\xB0" "A", {}, false, 2},
      {"\x80" "A" "A", "A", {}, false, 3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, FindText(c.text, c.sought, c.start, c.ignoreCase))
        << '"' << c.text << "\" / \"" << c.sought << '"';
}

TEST(LeadByteTest, AgreesWithCodePage936ForEveryByte) {
  for (int b = 0; b < 256; ++b) {
    const bool system = IsDBCSLeadByteEx(936, static_cast<BYTE>(b)) != FALSE;
    EXPECT_EQ(system, IsLeadByte(static_cast<unsigned char>(b))) << std::hex << b;
  }
}
