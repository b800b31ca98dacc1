// The texts the process manager makes: the web-search address and the module size.
#include <gtest/gtest.h>

#include "processes/module_list.h"
#include "processes/process_actions.h"

using namespace tarvik;

TEST(WebSearchAddressTest, EncodesEveryByteOfTheName) {
  EXPECT_EQ("https://" + WebSearchHost + "/s?wd=", WebSearchAddress(""));
  EXPECT_EQ("https://" + WebSearchHost + "/s?wd=%61%62%63", WebSearchAddress("abc"));
  EXPECT_EQ("https://" + WebSearchHost + "/s?wd=%BD%F8%B3%CC%2E%65%78%65", WebSearchAddress("进程.exe"));
}

TEST(ModuleSizeTextTest, Table) {
  const struct {
    DWORD bytes;
    const char* text;
  } cases[] = {
      {1234567, "1.18 MB （1234567 Byte）"},
      {1048576, "1 MB （1048576 Byte）"},
      {1572864, "1.5 MB （1572864 Byte）"},
      {5242, "0 MB （5242 Byte）"},
      {5243, "0.01 MB （5243 Byte）"},
      {0, "0 MB （0 Byte）"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.text), ModuleSizeText(c.bytes)) << c.bytes;
  // The parentheses are the full-width GBK pairs.
  EXPECT_EQ(Text("1 MB \xA3\xA8" "1048576 Byte\xA3\xA9"), ModuleSizeText(1048576));
}
