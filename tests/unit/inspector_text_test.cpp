// The inspector's pure text routines: path rewrites, handles read from text, size text
// and class filters.
#include <gtest/gtest.h>

#include "inspector/process_queries.h"
#include "inspector/window_list.h"
#include "inspector/window_queries.h"

using namespace tarvik;

// Feeds tables of text to pure functions and compares the exact result, so no test needs a window,
// a process or an earlier test. Two functions rewrite process paths, one reads a handle from typed
// text, one formats a rectangle's size and one cleans a class filter. Failed rows do not stop the
// table; except for the sizes, the input is printed with the failure.
TEST(SnapshotModulePath, SystemRootOrElseOneLeadingDevicePrefix) {
  struct Case {
    const char* path;
    const char* systemRoot;
    const char* expected;
  };
  const Case cases[] = {
      {"\\SystemRoot\\System32\\smss.exe", "C:\\Windows", "C:\\Windows\\System32\\smss.exe"},
      {"\\SystemRoot", "C:\\Windows", "C:\\Windows"},
      {"\\SystemRoot\\x.exe", "", "\\x.exe"},
      // Exactly eleven bytes are compared; what follows them is kept as it is.
      {"\\SystemRootX\\y.exe", "C:\\W", "C:\\WX\\y.exe"},
      {"\\systemroot\\System32\\smss.exe", "C:\\Windows", "\\systemroot\\System32\\smss.exe"},
      {"\\SYSTEMROOT\\a", "C:\\Windows", "\\SYSTEMROOT\\a"},
      {"\\??\\C:\\Windows\\system32\\csrss.exe", "C:\\Windows", "C:\\Windows\\system32\\csrss.exe"},
      {"\\??\\C:\\a\\??\\b.exe", "C:\\Windows", "C:\\a\\??\\b.exe"},
      {"C:\\a\\??\\b.exe", "C:\\Windows", "C:\\a\\??\\b.exe"},
      {"\\??\\\\SystemRoot\\a", "C:\\Windows", "\\SystemRoot\\a"},
      {"\\??", "C:\\Windows", "\\??"},
      {"C:\\程序\\工具.exe", "C:\\Windows", "C:\\程序\\工具.exe"},
      {"", "C:\\Windows", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, RewriteSnapshotModulePath(c.path, c.systemRoot)) << c.path;
}

TEST(ProcessStatusPath, EveryDevicePrefixGoesWhereverItStands) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"\\??\\C:\\a.exe", "C:\\a.exe"},
      {"C:\\x\\??\\y.exe", "C:\\xy.exe"},
      {"\\??\\C:\\x\\??\\y\\??\\z.exe", "C:\\xyz.exe"},
      {"\\SystemRoot\\System32\\smss.exe", "\\SystemRoot\\System32\\smss.exe"},
      {"\\??\\??\\", "??\\"},
      {"\\?\\C:\\a", "\\?\\C:\\a"},
      {"\\\\?\\C:\\a", "\\\\?\\C:\\a"},
      {"C:\\程序\\工具.exe", "C:\\程序\\工具.exe"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, RemoveDevicePrefixes(c.path)) << c.path;
}

TEST(HandleFromText, LeadingNumberTruncatedToItsLow32Bits) {
  struct Case {
    const char* text;
    std::uint32_t handle;
  };
  // The number is cut towards zero before its low 32 bits are taken: -12.9 gives -12, or
  // 0xFFFFFFF4, and 4294967297, which is 2^32 + 1, gives 1.
  const Case cases[] = {
      {"", 0},
      {"0", 0},
      {"65778", 65778},
      {"+007", 7},
      {"007", 7},
      {" 42", 42},
      {"42abc", 42},
      {"0x10", 0},
      {"-1", 0xFFFFFFFFu},
      {"-2", 0xFFFFFFFEu},
      {"12.9", 12},
      {"-12.9", 0xFFFFFFF4u},
      {"1e3", 1000},
      {"4294967295", 0xFFFFFFFFu},
      {"4294967297", 1},
      {"-4294967297", 0xFFFFFFFFu},
      {"\xA3\xB1\xA3\xB2\xA3\xB3", 123},  // full-width digits
      {"\xA3\xAB\xA3\xB5", 5},            // full-width plus sign
      {"中文", 0},
      {"abc", 0},
      // Beyond the 64-bit range there is no handle to take the low bits of.
      {"1234567890123456789012345678901234567890", 0},
      {"-1234567890123456789012345678901234567890", 0},
      {"9223372036854775808", 0},
      {"1e400", 0},
  };
  // The cast compares the low 32 bits alone, so a 64-bit build is not held to any value in the
  // upper half.
  for (const Case& c : cases)
    EXPECT_EQ(c.handle, static_cast<std::uint32_t>(FromHwnd(HandleFromText(c.text)))) << c.text;
}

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
  // Bytes must be read as characters: B0 A1 is one pair, so the A1 after it stands alone and is no
  // full-width space.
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
