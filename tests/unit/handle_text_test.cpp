// A window handle read from the text of the handle box or of a list cell.
#include <gtest/gtest.h>

#include <cstdint>

#include "inspector/window_list.h"
#include "inspector/window_queries.h"

using namespace tarvik;

TEST(HandleFromText, LeadingNumberTruncatedToItsLow32Bits) {
  struct Case {
    const char* text;
    std::uint32_t handle;
  };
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
  for (const Case& c : cases)
    EXPECT_EQ(c.handle, static_cast<std::uint32_t>(FromHwnd(HandleFromText(c.text)))) << c.text;
}
