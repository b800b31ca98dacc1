// Capture from a device context, pixel refresh and BMP file bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "bitmap/new_bitmap_ops.h"
#include "support/bmp_reader.h"
#include "support/pattern_dc.h"
#include "system/handles.h"

using namespace tarvik;
using testsupport::PatternColour;
using testsupport::PatternDc;

// Captures the same 32 x 32 area at three depths and checks that the packed bitmap, the object's
// getters and the file bytes all agree. The sizes add up as file header 14, info header 40,
// palette, then rows padded to 4 bytes: 54 + 4096 = 4150 at 32 bits, 54 + 1024 + 1024 = 2102 at 8
// bits, 54 + 8 + 128 = 190 at 1 bit.
TEST(CaptureFromDcTest, ThirtyTwoByThirtyTwoGivesTheExpectedBmpFile) {
  struct Case {
    int bitCount;
    std::size_t fileSize;
    std::uint32_t pixelOffset;
  };
  const Case cases[] = {{32, 4150, 54}, {8, 2102, 1078}, {1, 190, 62}};
  PatternDc source(32, 32);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bitCount);
    auto object = NewBitmapOps::Make();
    ASSERT_TRUE(object->CaptureFromDc(source.dc(), RECT{0, 0, 32, 32}, c.bitCount));
    // The packed bitmap starts at the info header, so it is the file less its 14-byte file header.
    EXPECT_EQ(c.fileSize - 14, object->PackedDib().size());
    EXPECT_FALSE(object->PixelsDirty());
    EXPECT_EQ(32, object->GetBitmapWidth());
    EXPECT_EQ(32, object->GetBitmapHeight());
    EXPECT_EQ(c.bitCount, object->GetBitmapBitCount());

    const ByteSet file = object->ToBmpFileBytes();
    ASSERT_EQ(c.fileSize, file.size());
    const testsupport::BmpFile f = testsupport::ReadBmpFile(file);
    ASSERT_TRUE(f.valid);
    EXPECT_EQ(c.fileSize, f.fileSize);
    EXPECT_EQ(0u, f.reserved);
    EXPECT_EQ(c.pixelOffset, f.pixelOffset);
    EXPECT_EQ(40u, f.infoSize);
    EXPECT_EQ(32, f.width);
    EXPECT_EQ(32, f.height);
    EXPECT_EQ(1u, f.planes);
    EXPECT_EQ(static_cast<std::uint32_t>(c.bitCount), f.bitCount);
    EXPECT_EQ(0u, f.compression);
    // Zero is a valid image size for an uncompressed bitmap; a reader works it out from width,
    // height and bit count.
    EXPECT_EQ(0u, f.sizeImage);
    EXPECT_EQ(0u, f.clrUsed);
    EXPECT_EQ(ByteSet(file.begin() + 14, file.end()), object->PackedDib());

    // Only the two indexed depths have a colour table. It lies between the headers and the pixels,
    // from byte 54 to the pixel offset: 1024 bytes at 8 bits, 8 bytes at 1 bit.
    const ByteSet* palette = c.bitCount == 8 ? &object->Cube256Palette()
                             : c.bitCount == 1 ? &object->MonochromePalette()
                                               : nullptr;
    if (palette) {
      EXPECT_EQ(*palette, ByteSet(file.begin() + 54, file.begin() + c.pixelOffset));
    }
  }
}

// The source is 64 x 64, the largest size at which the pattern's colours stay distinct, so a
// shifted or flipped copy cannot match by chance. The last rectangle is 7 x 3, which tells width
// from height.
TEST(CaptureFromDcTest, PixelsArriveBottomRowFirstFromTheRectanglesCorner) {
  PatternDc source(64, 64);
  struct Case {
    RECT rectangle;
  };
  const Case cases[] = {{{0, 0, 32, 32}}, {{10, 20, 42, 52}}, {{10, 20, 17, 23}}};
  for (const Case& c : cases) {
    const RECT& r = c.rectangle;
    SCOPED_TRACE(testing::Message() << r.left << "," << r.top << "," << r.right << "," << r.bottom);
    auto object = NewBitmapOps::Make();
    ASSERT_TRUE(object->CaptureFromDc(source.dc(), r, 32));
    const ByteSet file = object->ToBmpFileBytes();
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    ASSERT_EQ(14u + 40u + 4u * width * height, file.size());
    // The first pixel stored is the bottom-left one of the image.
    EXPECT_EQ(PatternColour(r.left, r.bottom - 1), testsupport::ReadLe(file, 54, 4) & 0xFFFFFF);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        ASSERT_EQ(PatternColour(r.left + x, r.top + y), testsupport::PixelOf32BitBmp(file, x, y)) << x << "," << y;
  }
}

// A refused capture also discards the image held before, unlike a refused change of depth, which
// keeps it.
TEST(CaptureFromDcTest, RefusedRequestsLeaveTheObjectEmpty) {
  struct Case {
    RECT rectangle;
    int bitCount;
  };
  const Case cases[] = {
      {{0, 0, 32, 32}, 2},  {{0, 0, 32, 32}, 0},  {{0, 0, 32, 32}, 64},
      {{10, 0, 0, 32}, 32},  // right below left
      {{0, 10, 32, 0}, 32},  // bottom below top
      {{INT32_MIN, 0, INT32_MAX, 1}, 32},
  };
  PatternDc source(32, 32);
  for (const Case& c : cases) {
    auto object = NewBitmapOps::Make();
    // A good capture comes first, so that the refusal has an image to throw away.
    ASSERT_TRUE(object->CaptureFromDc(source.dc(), RECT{0, 0, 32, 32}, 32));
    const HBITMAP previous = object->GetBitmapHandle();
    EXPECT_FALSE(object->CaptureFromDc(source.dc(), c.rectangle, c.bitCount)) << c.bitCount;
    EXPECT_EQ(0, object->GetWidth());
    EXPECT_EQ(nullptr, object->GetBitmapHandle());
    EXPECT_EQ(nullptr, object->GetMemoryDc());
    EXPECT_TRUE(object->PackedDib().empty());
    // A type of 0 means that the handle no longer names a GDI object: the earlier section was
    // deleted, not just forgotten.
    EXPECT_EQ(0u, GetObjectType(previous));
    EXPECT_EQ(14u, object->ToBmpFileBytes().size());
  }
  // The caller's device context is left as it was.
  EXPECT_EQ(source.bitmap(), GetCurrentObject(source.dc(), OBJ_BITMAP));
  const std::uint32_t rgb = PatternColour(3, 4);
  // The pattern is 0xRRGGBB but a COLORREF keeps red in the low byte, so the channels are taken
  // apart and put together again: 0x0C105A becomes RGB(0x0C, 0x10, 0x5A).
  EXPECT_EQ(RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF), GetPixel(source.dc(), 3, 4));
}

// Equal edges are accepted, whereas reversed ones are refused. The result has an info header and
// no pixels.
TEST(CaptureFromDcTest, EmptyRectangleGivesHeaderOnly) {
  PatternDc source(8, 8);
  auto object = NewBitmapOps::Make();
  EXPECT_TRUE(object->CaptureFromDc(source.dc(), RECT{4, 4, 4, 4}, 32));
  EXPECT_EQ(40u, object->PackedDib().size());
  EXPECT_EQ(0, object->GetPixelDataSize());
  const ByteSet file = object->ToBmpFileBytes();
  EXPECT_EQ(54u, file.size());
  EXPECT_EQ(54u, testsupport::ReadBmpFile(file).fileSize);
}

TEST(SyncPixelsTest, CopiesWhatWasDrawnOnTheSectionIntoThePackedBitmap) {
  auto empty = NewBitmapOps::Make();
  empty->SyncPixels();
  EXPECT_TRUE(empty->PackedDib().empty());

  PatternDc source(16, 16);
  auto object = NewBitmapOps::Make();
  ASSERT_TRUE(object->CaptureFromDc(source.dc(), RECT{0, 0, 16, 16}, 24));
  const ByteSet captured = object->ToBmpFileBytes();
  EXPECT_EQ(captured, object->ToBmpFileBytes());

  const GdiObject<HBRUSH> red(CreateSolidBrush(RGB(255, 0, 0)));
  const RECT all{0, 0, 16, 16};
  FillRect(object->GetMemoryDc(), &all, red.get());
  // GDI may batch drawing calls; the section's memory is sure to hold the fill only after a flush.
  GdiFlush();
  // Drawing does not mark the pixels changed: the packed bitmap still has the capture.
  EXPECT_EQ(captured, object->ToBmpFileBytes());

  object->SyncPixels();
  EXPECT_FALSE(object->PixelsDirty());
  const ByteSet synced = object->ToBmpFileBytes();
  ASSERT_EQ(captured.size(), synced.size());
  // 24 bits: 48 bytes a row, blue, green, red.
  for (std::size_t at = 54; at < synced.size(); at += 3) {
    ASSERT_EQ(0x00, synced[at]) << at;
    ASSERT_EQ(0x00, synced[at + 1]) << at;
    ASSERT_EQ(0xFF, synced[at + 2]) << at;
  }
}

TEST(ToBmpFileBytesTest, EmptyObjectGivesTheFileHeaderAlone) {
  auto object = NewBitmapOps::Make();
  // The size field says 14, the header alone, while the pixel offset stays at 54 although no info
  // header follows.
  const ByteSet expected = {0x42, 0x4D, 0x0E, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0};
  EXPECT_EQ(expected, object->ToBmpFileBytes());
}

TEST(FileHeaderToBytesTest, WritesTheFiveFieldsLittleEndian) {
  auto object = NewBitmapOps::Make();
  const ByteSet expected = {0x42, 0x4D, 0x36, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x00, 0x00, 0x00};
  EXPECT_EQ(expected, object->FileHeaderToBytes(BITMAPFILEHEADER{0x4D42, 4150, 0, 0, 54}));
  // Every field has a different value with unequal bytes, so swapped fields or a wrong byte order
  // would show, even between the two reserved words.
  const ByteSet odd = {0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xCD, 0xAB, 0x01, 0xEF, 0x04, 0x03, 0x02, 0x01};
  EXPECT_EQ(odd, object->FileHeaderToBytes(BITMAPFILEHEADER{0x1234, 0x12345678, 0xABCD, 0xEF01, 0x01020304}));
}
