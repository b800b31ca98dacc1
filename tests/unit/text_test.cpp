#include <gtest/gtest.h>
#include "common/text.h"
using namespace tarvik;
TEST(ToNumberTest, Plain) { EXPECT_EQ(12.0, ToNumber(Text("12"))); }
