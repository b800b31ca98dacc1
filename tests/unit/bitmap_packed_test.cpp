// The packed bitmap: its layout as built, the refusals, and the queries.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "bitmap/new_bitmap_ops.h"

using namespace tarvik;

namespace {

// Builds the value from the highest offset down, so the byte at offset ends up lowest: 20 00 at
// offset 14 gives 0x0020, a bit count of 32. Lengths up to 4 fit the result.
std::uint32_t Le(const ByteSet& bytes, std::size_t offset, int length) {
  std::uint32_t value = 0;
  for (int i = length - 1; i >= 0; --i) value = (value << 8) | bytes.at(offset + i);
  return value;
}

}  // namespace

TEST(BuildPackedDibTest, SizesLayoutAndColourTablePerBitCount) {
  struct Case {
    int width, height, bitCount;
    std::size_t total;
    int stride, paletteSize;
  };
  // The total is 40 header bytes, the colour table, then stride x height. For 32 x 32 x 4 a row is
  // 128 bits or 16 bytes, giving 40 + 64 + 512 = 616. For 3 x 2 x 24 a row is 72 bits, 9 bytes
  // padded to 12, giving 40 + 24 = 64. A zero width or height is accepted: the header and any
  // colour table are still built, with no pixel bytes after them.
  const Case cases[] = {
      {32, 32, 32, 4136, 128, 0},  {32, 32, 8, 2088, 32, 1024}, {32, 32, 4, 616, 16, 64},
      {32, 32, 1, 176, 4, 8},      {3, 2, 24, 64, 12, 0},       {5, 3, 16, 40 + 12 * 3, 12, 0},
      {0, 7, 8, 40 + 1024, 0, 1024}, {9, 0, 32, 40, 36, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.bitCount);
    auto object = NewBitmapOps::Make();
    ASSERT_TRUE(object->BuildPackedDib(c.width, c.height, c.bitCount));
    const ByteSet& packed = object->PackedDib();
    // A wrong size ends the test here, because the checks below index the bytes up to the expected
    // size.
    ASSERT_EQ(c.total, packed.size());

    EXPECT_EQ(40u, Le(packed, 0, 4));
    EXPECT_EQ(static_cast<std::uint32_t>(c.width), Le(packed, 4, 4));
    EXPECT_EQ(static_cast<std::uint32_t>(c.height), Le(packed, 8, 4));
    EXPECT_EQ(1u, Le(packed, 12, 2));
    EXPECT_EQ(static_cast<std::uint32_t>(c.bitCount), Le(packed, 14, 2));
    // These are the fields after the bit count. Zero there means uncompressed pixels and, at
    // palette depths, a colour table of full length.
    for (std::size_t at = 16; at < 40; ++at) EXPECT_EQ(0, packed[at]) << at;

    EXPECT_EQ(c.width, object->GetWidth());
    EXPECT_EQ(c.height, object->GetHeight());
    EXPECT_EQ(c.bitCount, object->GetBitCount());
    EXPECT_EQ(c.stride, object->GetRowStride());
    EXPECT_EQ(c.paletteSize, object->GetPaletteSize());
    EXPECT_EQ(c.stride * c.height, object->GetPixelDataSize());
    // The pointers must lead into the object's own storage, so this compares addresses and not
    // contents.
    EXPECT_EQ(object->GetInfoPointer(), packed.data());
    // With a height of 0 this is one past the last byte, so it is compared but not read.
    EXPECT_EQ(object->GetInfoPointer() + 40 + c.paletteSize, object->GetPixelDataPointer());
    if (c.bitCount < 16) {
      EXPECT_EQ(object->GetInfoPointer() + 40, object->GetPalettePointer());
    } else {
      EXPECT_EQ(nullptr, object->GetPalettePointer());
    }

    // Null for 16 bits and up, where pixels hold their colour directly and no table is stored.
    const ByteSet* palette = c.bitCount == 1   ? &object->MonochromePalette()
                             : c.bitCount == 4 ? &object->Vga16Palette()
                             : c.bitCount == 8 ? &object->Cube256Palette()
                                               : nullptr;
    if (palette) {
      EXPECT_EQ(*palette, ByteSet(packed.begin() + 40, packed.begin() + 40 + c.paletteSize));
    }
    // Pixels start out as zero bytes. The assertion stops at the first bad byte instead of
    // reporting each one.
    for (std::size_t at = 40 + c.paletteSize; at < packed.size(); ++at) ASSERT_EQ(0, packed[at]) << at;

    // Building changes the packed bitmap only.
    EXPECT_EQ(nullptr, object->GetBitmapHandle());
    EXPECT_EQ(nullptr, object->GetMemoryDc());
    EXPECT_EQ(0, object->GetBitmapWidth());
  }
}

TEST(BuildPackedDibTest, RefusedRequestsKeepThePreviousPackedBitmap) {
  struct Case {
    std::int32_t width, height;
    int bitCount;
  };
  // The large sizes break at different steps. 0x4000000 x 32 is 2^31 bits in a row, one more than
  // INT32_MAX. 65536 x 32 bits is a row of 2^18 bytes, but 65536 such rows make 2^34. INT32_MAX
  // bits still fit, but adding 31 to round up to a whole word does not.
  const Case refused[] = {
      {8, 8, 0},  {8, 8, 2},  {8, 8, 15}, {8, 8, 64}, {8, 8, -1},
      // a negative size cannot be laid out as stride x height
      {-8, 8, 32}, {8, -8, 32}, {-1, -1, 1},
      // sizes whose byte count does not fit in 32 bits
      {0x4000000, 1, 32}, {65536, 65536, 32}, {INT32_MAX, 1, 1},
  };
  auto object = NewBitmapOps::Make();
  ASSERT_TRUE(object->BuildPackedDib(4, 4, 8));
  // This has to be a copy: a reference would follow the object and compare equal to itself
  // whatever a refused call did.
  const ByteSet before = object->PackedDib();
  for (const Case& c : refused) {
    EXPECT_FALSE(object->BuildPackedDib(c.width, c.height, c.bitCount))
        << c.width << " x " << c.height << " x " << c.bitCount;
    EXPECT_EQ(before, object->PackedDib());
  }
}

TEST(RowBytesForBitsTest, RoundsUpToWholeWordsKeepingTheSign) {
  // Rounding goes towards positive infinity, also below zero: -1 gives 0, while -32 and -33 both
  // give -4. Adding 31 and dividing with truncation would turn -32 into 0. The last case is the
  // largest input to which 31 can be added without overflow; it is exactly 0x3FFFFFF words of 4
  // bytes.
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {0, 0}, {1, 4}, {31, 4}, {32, 4}, {33, 8}, {72, 12}, {1024, 128}, {-1, 0}, {-32, -4}, {-33, -4},
      {INT32_MAX - 31, 0x10000000 - 4},
  };
  auto object = NewBitmapOps::Make();
  for (const auto& [bits, bytes] : cases) EXPECT_EQ(bytes, object->RowBytesForBits(bits)) << bits;
}

TEST(GetPaletteEntryCountTest, ReadsTheBitCountAtOffset14OfTheGivenBytes) {
  // The 0xEE filler makes a read from a wrong offset show up as a wrong count. A length of 15 or
  // less leaves out the high byte, and one of 14 or less both.
  auto header = [](std::uint8_t low, std::uint8_t high, std::size_t length) {
    ByteSet bytes(length, 0xEE);
    if (length > 14) bytes[14] = low;
    if (length > 15) bytes[15] = high;
    return bytes;
  };
  struct Case {
    ByteSet bytes;
    std::int32_t entries;
  };
  const Case cases[] = {
      {header(1, 0, 40), 2},    {header(4, 0, 40), 16},  {header(8, 0, 40), 256}, {header(16, 0, 40), 0},
      {header(24, 0, 40), 0},   {header(32, 0, 40), 0},  {header(0, 0, 40), 0},   {header(2, 0, 40), 0},
      {header(8, 1, 40), 0},  // 0x108: the high byte counts
      {header(8, 0, 16), 256},
      {header(8, 0, 15), 256},  // the missing high byte counts as 0
      {header(8, 0, 14), 0},    {ByteSet{}, 0},
  };
  auto object = NewBitmapOps::Make();
  for (const Case& c : cases) EXPECT_EQ(c.entries, object->GetPaletteEntryCount(c.bytes)) << c.bytes.size();
}

TEST(InfoHeaderToBytesTest, WritesTheElevenFieldsLittleEndian) {
  // The fields hold distinct values, so swapped fields or reversed bytes change the result. The
  // negative width -2 becomes FE FF FF FF, and 2835, which is 0x0B13, becomes 13 0B 00 00.
  BITMAPINFOHEADER header{};
  header.biSize = 0x11223344;
  header.biWidth = -2;
  header.biHeight = 0x01020304;
  header.biPlanes = 0xA1B2;
  header.biBitCount = 0x0C0D;
  header.biCompression = 5;
  header.biSizeImage = 0x80000001;
  header.biXPelsPerMeter = 2835;
  header.biYPelsPerMeter = -1;
  header.biClrUsed = 0x100;
  header.biClrImportant = 0xCAFEBABE;
  auto object = NewBitmapOps::Make();
  const ByteSet expected = {
      0x44, 0x33, 0x22, 0x11, 0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 0xB2, 0xA1,
      0x0D, 0x0C, 0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x80, 0x13, 0x0B, 0x00, 0x00,
      0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x00, 0x00, 0xBE, 0xBA, 0xFE, 0xCA,
  };
  EXPECT_EQ(expected, object->InfoHeaderToBytes(header));
}
