// Reading and writing single pixels and the packed rows of the bitmap object.
#include <gtest/gtest.h>

#include <cstdint>

#include "bitmap/new_bitmap_ops.h"
#include "support/bmp_reader.h"
#include "support/bmp_writer.h"

using namespace tarvik;

TEST(PixelColourTest, WrittenPixelsReadBackPerBitCount) {
  struct Case {
    int bitCount;
    COLORREF written;
    COLORREF read;
  };
  const Case cases[] = {
      {32, RGB(0xFF, 0, 0), RGB(0xFF, 0, 0)},
      {32, RGB(1, 2, 3), RGB(1, 2, 3)},
      {24, RGB(0x12, 0x34, 0x56), RGB(0x12, 0x34, 0x56)},
      // Palette depths store the nearest entry of the built-in palette.
      {8, RGB(250, 3, 2), RGB(255, 0, 0)},
      {8, RGB(64, 32, 0), RGB(64, 32, 0)},
      {4, RGB(0x7F, 0x81, 0x80), RGB(0x80, 0x80, 0x80)},
      {1, RGB(200, 200, 200), RGB(255, 255, 255)},
      {1, RGB(20, 20, 20), RGB(0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bitCount << " bits, colour " << std::hex << c.written);
    auto object = NewBitmapOps::Make();
    ASSERT_TRUE(object->CreateBlank(6, 4, c.bitCount));
    EXPECT_TRUE(object->SetPixelColor(5, 3, c.written));
    EXPECT_TRUE(object->PixelsDirty());
    EXPECT_EQ(c.read, object->GetPixelColor(5, 3));
    EXPECT_FALSE(object->PixelsDirty());
    EXPECT_EQ(RGB(0, 0, 0), object->GetPixelColor(4, 3));
  }
}

TEST(PixelColourTest, WritesReachThePackedRowsWhenTheyAreNextRead) {
  auto object = NewBitmapOps::Make();
  ASSERT_TRUE(object->CreateBlank(4, 3, 32));
  const ByteSet blankFile = object->ToBmpFileBytes();
  EXPECT_TRUE(object->SetPixelColor(0, 0, RGB(0xFF, 0, 0)));
  EXPECT_TRUE(object->SetPixelColor(3, 2, RGB(0, 0, 0xFF)));
  // Written pixels stay in the section until a reader asks.
  EXPECT_EQ(ByteSet(blankFile.begin() + 14, blankFile.end()), object->PackedDib());
  EXPECT_FALSE(object->SetPixelColor(4, 0, RGB(1, 1, 1)));
  EXPECT_FALSE(object->SetPixelColor(0, -1, RGB(1, 1, 1)));
  EXPECT_TRUE(object->PixelsDirty());

  const ByteSet rows = object->GetPixelBytes();
  EXPECT_FALSE(object->PixelsDirty());
  ASSERT_EQ(48u, rows.size());
  // The bottom row comes first: (3, 2) is the last pixel of the first row, (0, 0) the
  // first of the last.
  EXPECT_EQ((ByteSet{0xFF, 0, 0, 0}), ByteSet(rows.begin() + 12, rows.begin() + 16));
  EXPECT_EQ((ByteSet{0, 0, 0xFF, 0}), ByteSet(rows.begin() + 32, rows.begin() + 36));
  const ByteSet file = object->ToBmpFileBytes();
  EXPECT_EQ(0xFF0000u, testsupport::PixelOf32BitBmp(file, 0, 0));
  EXPECT_EQ(0x0000FFu, testsupport::PixelOf32BitBmp(file, 3, 2));
  EXPECT_EQ(0u, testsupport::PixelOf32BitBmp(file, 1, 1));
}

TEST(PixelColourTest, OutsideTheImageAndWithoutOne) {
  auto object = NewBitmapOps::Make();
  EXPECT_EQ(CLR_INVALID, object->GetPixelColor(0, 0));
  EXPECT_FALSE(object->SetPixelColor(0, 0, RGB(1, 2, 3)));
  EXPECT_FALSE(object->PixelsDirty());
  EXPECT_TRUE(object->GetPixelBytes().empty());

  ASSERT_TRUE(object->CreateBlank(3, 2, 24));
  const struct {
    int x, y;
  } outside[] = {{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {INT32_MIN, INT32_MIN}, {INT32_MAX, 0}};
  for (const auto& p : outside) {
    EXPECT_EQ(CLR_INVALID, object->GetPixelColor(p.x, p.y)) << p.x << "," << p.y;
    EXPECT_FALSE(object->SetPixelColor(p.x, p.y, RGB(9, 9, 9))) << p.x << "," << p.y;
  }
  EXPECT_FALSE(object->PixelsDirty());
  EXPECT_EQ(24u, object->GetPixelBytes().size());
}

TEST(PixelColourTest, EveryReaderOfThePackedRowsSeesPixelsWrittenSinceTheLastRead) {
  // Each reader gives the packed rows as it leaves them; 32 bits, 4 x 3, bottom row
  // first, so pixel (1, 1) is at byte 16 + 4 of the rows.
  struct Case {
    const char* reader;
    ByteSet (*read)(NewBitmapOps& object);
    bool dirtyAfter;
  };
  const Case cases[] = {
      {"ToBmpFileBytes",
       [](NewBitmapOps& o) {
         const ByteSet file = o.ToBmpFileBytes();
         return ByteSet(file.begin() + 54, file.end());
       },
       false},
      {"GetPixelBytes", [](NewBitmapOps& o) { return o.GetPixelBytes(); }, false},
      {"GetPixelColor",
       [](NewBitmapOps& o) {
         o.GetPixelColor(0, 0);
         return ByteSet(o.PackedDib().begin() + 40, o.PackedDib().end());
       },
       false},
      // The copy's packed bitmap is the source's, brought up to date first; the source's
      // flag is its own business.
      {"Clone",
       [](NewBitmapOps& o) {
         const auto copy = o.Clone();
         EXPECT_FALSE(copy->PixelsDirty());
         return ByteSet(copy->PackedDib().begin() + 40, copy->PackedDib().end());
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reader);
    auto object = NewBitmapOps::Make();
    ASSERT_TRUE(object->CreateBlank(4, 3, 32));
    ASSERT_TRUE(object->SetPixelColor(1, 1, RGB(0xFF, 0, 0)));
    ByteSet expected(48, 0);
    expected[20 + 2] = 0xFF;  // blue, green, red, 0
    EXPECT_EQ(expected, c.read(*object));
    EXPECT_EQ(c.dirtyAfter, object->PixelsDirty());
  }
}
