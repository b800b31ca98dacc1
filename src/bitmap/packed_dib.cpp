// The packed bitmap: a BITMAPINFOHEADER, the colour table and the pixel rows in one
// byte set, and the queries that read it and the DIB section.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "system/dib_info.h"
#include "bitmap/new_bitmap_ops.h"
#include "common/little_endian.h"

namespace tarvik {

namespace {

// 32-bit arithmetic that wraps as the machine does, without the undefined behaviour of
// signed overflow.
std::int32_t Wrap(std::int64_t value) {
  // Only the low 32 bits are kept and then read as signed: 2147483648 becomes -2147483648, and a
  // value already in range comes back unchanged.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

// All zeros when GetObjectA fails, as it does for no bitmap at all.
BITMAP DescribeBitmap(HBITMAP bitmap) {
  BITMAP description{};
  // The record is cleared again on failure, so GetBitmapWidth, GetBitmapHeight and
  // GetBitmapBitCount give 0 when no bitmap is held.
  if (!GetObjectA(bitmap, sizeof description, &description)) description = BITMAP{};
  return description;
}

}  // namespace

// Each refusal comes before packedDib_ is assigned, so a failed call leaves the old packed bitmap
// whole. The DIB section is not touched here. For 3 x 2 pixels at 24 bits a row is 72 bits, stored
// in 12 bytes, so the body is 24 bytes and the whole set 64; at 8 bits it is 40 + 1024 + 2 * 4 =
// 1072.
bool NewBitmapOps::BuildPackedDib(std::int32_t width, std::int32_t height, int bitCount) {
  if (!IsSupportedBitCount(bitCount)) return false;
  const std::int32_t entries = ColourTableEntries(static_cast<std::uint32_t>(bitCount));
  const ByteSet* palette = BuiltInPalette(bitCount);
  // The layout sizes the pixel area as row stride times height, which a negative size
  // cannot give, and every length must stay a 32-bit count.
  if (width < 0 || height < 0) return false;
  const std::int64_t rowBits = static_cast<std::int64_t>(width) * bitCount;
  // RowBytesForBits adds 31 before it divides; this limit keeps that sum from wrapping to a
  // negative number.
  if (rowBits > INT32_MAX - 31) return false;
  const std::int64_t body =
      4 * static_cast<std::int64_t>(entries) +
      static_cast<std::int64_t>(RowBytesForBits(static_cast<std::int32_t>(rowBits))) * height;
  // The sum is formed in 64 bits, where a row of at most 2^28 bytes times a 31-bit height still
  // fits, so the comparison sees the true size.
  if (static_cast<std::int64_t>(kInfoHeaderBytes) + body > INT32_MAX) return false;

  // The fields left at 0 have a meaning: no compression, and a colour table of the full length for
  // the bit count. A positive height means that the bottom row is stored first.
  BITMAPINFOHEADER header{};
  header.biSize = static_cast<DWORD>(kInfoHeaderBytes);
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(bitCount);
  const ByteSet headerBytes = InfoHeaderToBytes(header);
  ByteSet packed = NewBytes(kInfoHeaderBytes + static_cast<std::size_t>(body));
  std::memcpy(packed.data(), headerBytes.data(), kInfoHeaderBytes);
  // The new bytes must be in place before the palette is copied, because GetPaletteSize and
  // GetPalettePointer read the header in packedDib_.
  packedDib_ = std::move(packed);

  if (palette) {
    // The smaller of the two lengths bounds the copy; table entries beyond a shorter palette stay
    // 0, which is black.
    const std::size_t bytes = std::min(palette->size(), static_cast<std::size_t>(GetPaletteSize()));
    if (bytes) std::memcpy(GetPalettePointer(), palette->data(), bytes);
  }
  return true;
}

HBITMAP NewBitmapOps::GetBitmapHandle() const { return section_.bitmap.get(); }

HDC NewBitmapOps::GetMemoryDc() const { return section_.dc.get(); }

std::int32_t NewBitmapOps::GetWidth() const {
  if (packedDib_.empty()) return 0;
  return static_cast<std::int32_t>(ReadLe(packedDib_, 4, 4));
}

std::int32_t NewBitmapOps::GetHeight() const {
  if (packedDib_.empty()) return 0;
  return static_cast<std::int32_t>(ReadLe(packedDib_, 8, 4));
}

std::int32_t NewBitmapOps::GetBitCount() const {
  if (packedDib_.empty()) return 0;
  return static_cast<std::int32_t>(ReadLe(packedDib_, 14, 2));
}

std::int32_t NewBitmapOps::GetBitmapWidth() const { return DescribeBitmap(section_.bitmap.get()).bmWidth; }

std::int32_t NewBitmapOps::GetBitmapHeight() const { return DescribeBitmap(section_.bitmap.get()).bmHeight; }

std::int32_t NewBitmapOps::GetBitmapBitCount() const { return DescribeBitmap(section_.bitmap.get()).bmBitsPixel; }

std::uint8_t* NewBitmapOps::GetInfoPointer() { return packedDib_.data(); }

std::uint8_t* NewBitmapOps::GetPixelDataPointer() {
  if (packedDib_.empty()) return nullptr;
  // The table's length is worked out from the header at each call: the rows start at byte 40 for
  // 24 bits and at 40 + 4 * 256 = 1064 for 8 bits.
  return GetInfoPointer() + kInfoHeaderBytes + GetPaletteSize();
}

std::int32_t NewBitmapOps::GetPixelDataSize() const {
  if (packedDib_.empty()) return 0;
  // The height is signed, so a negative one in the header gives a negative size; PixelBytesToCopy
  // turns that into 0.
  return Wrap(static_cast<std::int64_t>(GetRowStride()) * GetHeight());
}

std::uint8_t* NewBitmapOps::GetPalettePointer() {
  // From 16 bits up the rows follow the header directly, so there is no table to point to.
  if (packedDib_.empty() || GetBitCount() >= 16) return nullptr;
  return GetInfoPointer() + kInfoHeaderBytes;
}

std::int32_t NewBitmapOps::GetPaletteSize() const {
  if (packedDib_.empty()) return 0;
  // The count of the first 40 bytes depends on the bit count at offset 14 alone.
  return 4 * ColourTableEntries(ReadLe(packedDib_, 14, 2));
}

std::int32_t NewBitmapOps::GetPaletteEntryCount(const ByteSet& headerBytes) const {
  return ColourTableEntries(ReadLe(headerBytes, 14, 2));
}

std::int32_t NewBitmapOps::GetRowStride() const {
  if (packedDib_.empty()) return 0;
  const std::int64_t planes = ReadLe(packedDib_, 12, 2);
  const std::int64_t bitCount = ReadLe(packedDib_, 14, 2);
  // Bits per row are width times planes times bit count, wrapped after each product. With one
  // plane this agrees with the stride that BuildPackedDib used for its size: 5 pixels at 4 bits
  // are 20 bits, hence 4 bytes.
  return RowBytesForBits(Wrap(Wrap(GetWidth() * planes) * bitCount));
}

std::int32_t NewBitmapOps::RowBytesForBits(std::int32_t bits) const {
  // Adding 31 before dividing by 32 rounds up to whole 4-byte words: 32 bits give 1 word, 33 give
  // 2 (8 bytes), and 0 gives 0.
  const std::int32_t rounded = Wrap(static_cast<std::int64_t>(bits) + 31);
  // An arithmetic shift, written so that it does not depend on the compiler.
  const std::int32_t words = rounded >= 0 ? rounded >> 5 : ~(~rounded >> 5);
  return Wrap(static_cast<std::int64_t>(words) * 4);
}

// Each field goes to its fixed offset, lowest byte first, so the result does not hang on the
// structure's layout in memory. GetWidth, GetHeight, GetRowStride and GetBitCount read offsets 4,
// 8, 12 and 14 back, so the two sides must change together.
ByteSet NewBitmapOps::InfoHeaderToBytes(const BITMAPINFOHEADER& header) const {
  ByteSet bytes = NewBytes(kInfoHeaderBytes);
  std::uint8_t* at = bytes.data();
  WriteLe(at + 0, header.biSize, 4);
  WriteLe(at + 4, static_cast<std::uint32_t>(header.biWidth), 4);
  WriteLe(at + 8, static_cast<std::uint32_t>(header.biHeight), 4);
  WriteLe(at + 12, header.biPlanes, 2);
  WriteLe(at + 14, header.biBitCount, 2);
  WriteLe(at + 16, header.biCompression, 4);
  WriteLe(at + 20, header.biSizeImage, 4);
  WriteLe(at + 24, static_cast<std::uint32_t>(header.biXPelsPerMeter), 4);
  WriteLe(at + 28, static_cast<std::uint32_t>(header.biYPelsPerMeter), 4);
  WriteLe(at + 32, header.biClrUsed, 4);
  WriteLe(at + 36, header.biClrImportant, 4);
  return bytes;
}

// Takes the smallest of three lengths: the size the header implies, the bytes behind the packed
// header and table, and the section's own memory. A copy of that length stays inside both buffers
// even when their sizes differ.
std::size_t NewBitmapOps::PixelBytesToCopy() {
  if (packedDib_.empty() || !section_.bits) return 0;
  const std::int64_t size = GetPixelDataSize();
  const std::int64_t offset = static_cast<std::int64_t>(kInfoHeaderBytes) + GetPaletteSize();
  // Signed arithmetic matters here: a byte set shorter than its header and table gives a negative
  // room, which ends as 0, where an unsigned difference would be huge.
  const std::int64_t packedRoom = static_cast<std::int64_t>(packedDib_.size()) - offset;
  DIBSECTION section{};
  // GetObjectA fills a whole DIBSECTION only for a DIB section; for a device-dependent bitmap it
  // returns a smaller size, and nothing is copied.
  if (GetObjectA(section_.bitmap.get(), sizeof section, &section) != static_cast<int>(sizeof section)) return 0;
  const std::int64_t dibRoom = static_cast<std::int64_t>(section.dsBm.bmWidthBytes) *
                               std::abs(static_cast<std::int64_t>(section.dsBm.bmHeight));
  const std::int64_t bytes = std::min({size, packedRoom, dibRoom});
  return bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
}

}  // namespace tarvik
