// Capture from a device context, and the BMP file bytes of the object's bitmap.
#include <cstring>

#include "bitmap/new_bitmap_ops.h"

namespace tarvik {

namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::uint32_t kFileAndInfoHeaderBytes = 54;

void WriteLe(std::uint8_t* to, std::uint32_t value, int length) {
  for (int i = 0; i < length; ++i) to[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

bool NewBitmapOps::CaptureFromDc(HDC dc, const RECT& rectangle, int bitCount) {
  Clear();
  if (!IsSupportedBitCount(bitCount)) return false;
  const std::int64_t width = static_cast<std::int64_t>(rectangle.right) - rectangle.left;
  const std::int64_t height = static_cast<std::int64_t>(rectangle.bottom) - rectangle.top;
  if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX) return false;
  if (!BuildPackedDib(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), bitCount)) {
    return false;
  }
  MakeDibSection(dc);
  BitBlt(memoryDc_, 0, 0, static_cast<int>(width), static_cast<int>(height), dc, rectangle.left,
         rectangle.top, SRCCOPY);
  // The pixels are read straight from the section's memory, so the transfer must have
  // finished first.
  GdiFlush();
  const std::size_t bytes = PixelBytesToCopy();
  if (bytes) std::memcpy(GetPixelDataPointer(), dibBits_, bytes);
  return true;
}

void NewBitmapOps::SyncPixels() {
  const std::size_t bytes = PixelBytesToCopy();
  if (bytes) std::memcpy(GetPixelDataPointer(), dibBits_, bytes);
}

ByteSet NewBitmapOps::FileHeaderToBytes(const BITMAPFILEHEADER& header) const {
  ByteSet bytes = NewBytes(kFileHeaderBytes);
  std::uint8_t* at = bytes.data();
  WriteLe(at + 0, header.bfType, 2);
  WriteLe(at + 2, header.bfSize, 4);
  WriteLe(at + 6, header.bfReserved1, 2);
  WriteLe(at + 8, header.bfReserved2, 2);
  WriteLe(at + 10, header.bfOffBits, 4);
  return bytes;
}

ByteSet NewBitmapOps::ToBmpFileBytes() {
  if (pixelsDirty_) {
    SyncPixels();
    pixelsDirty_ = false;
  }
  ByteSet file = NewBytes(kFileHeaderBytes + packedDib_.size());
  std::uint8_t* at = file.data();
  at[0] = 'B';
  at[1] = 'M';
  WriteLe(at + 2, static_cast<std::uint32_t>(file.size()), 4);
  WriteLe(at + 10, kFileAndInfoHeaderBytes + static_cast<std::uint32_t>(GetPaletteSize()), 4);
  if (!packedDib_.empty()) std::memcpy(at + kFileHeaderBytes, packedDib_.data(), packedDib_.size());
  return file;
}

}  // namespace tarvik
