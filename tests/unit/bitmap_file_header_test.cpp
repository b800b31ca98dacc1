// The BMP file header written in place at the start of a caller's buffer.
#include <gtest/gtest.h>

#include "common/bmp_file.h"
#include "common/text.h"

namespace tarvik {
namespace {

TEST(BmpFileHeaderTest, FillsTheFirstFourteenBytesOfTheBufferAlone) {
  struct Case {
    std::uint32_t fileSize, pixelOffset;
    ByteSet header;
  };
  const Case cases[] = {
      {14, 54, {0x42, 0x4D, 0x0E, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0}},
      {0x12345678, 0x436, {0x42, 0x4D, 0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0, 0x36, 0x04, 0, 0}},
      {0xFFFFFFFF, 0x01020304, {0x42, 0x4D, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x04, 0x03, 0x02, 0x01}},
  };
  for (const Case& c : cases) {
    // Whatever the buffer held before: the reserved fields become 0, and the pixel area
    // a caller has already read into the buffer stays as it was.
    ByteSet buffer(20, 0xAA);
    WriteBmpFileHeader(buffer.data(), c.fileSize, c.pixelOffset);
    EXPECT_EQ(c.header, ByteSet(buffer.begin(), buffer.begin() + kBmpFileHeaderBytes)) << c.fileSize;
    EXPECT_EQ(ByteSet(6, 0xAA), ByteSet(buffer.begin() + kBmpFileHeaderBytes, buffer.end())) << c.fileSize;
  }
}

}  // namespace
}  // namespace tarvik
