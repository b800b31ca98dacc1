// Capture from a device context, and the BMP file bytes of the object's bitmap.
#include <cstring>

#include "system/dib_info.h"
#include "bitmap/new_bitmap_ops.h"
#include "common/bmp_file.h"

namespace tarvik {

// Clears first, so a refused bit count or rectangle also drops the image held before; dc is both
// the source of the pixels and the reference for the new section.
bool NewBitmapOps::CaptureFromDc(HDC dc, const RECT& rectangle, int bitCount) {
  Clear();
  if (!IsSupportedBitCount(bitCount)) return false;
  // Widened before subtracting: right 2147483647 and left -1 give 2147483648, which an int could
  // not hold and the check below refuses.
  const std::int64_t width = static_cast<std::int64_t>(rectangle.right) - rectangle.left;
  const std::int64_t height = static_cast<std::int64_t>(rectangle.bottom) - rectangle.top;
  if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX) return false;
  return ImageFrom(dc, rectangle.left, rectangle.top, static_cast<std::int32_t>(width),
                   static_cast<std::int32_t>(height), bitCount, dc);
}

// Copies from the section to the packed rows and leaves pixelsDirty_ alone; resetting it is up to
// the caller.
void NewBitmapOps::SyncPixels() {
  const std::size_t bytes = PixelBytesToCopy();
  if (bytes) std::memcpy(GetPixelDataPointer(), section_.bits, bytes);
}

ByteSet NewBitmapOps::FileHeaderToBytes(const BITMAPFILEHEADER& header) const {
  ByteSet bytes = NewBytes(kBmpFileHeaderBytes);
  std::uint8_t* at = bytes.data();
  WriteLe(at + 0, header.bfType, 2);
  WriteLe(at + 2, header.bfSize, 4);
  WriteLe(at + 6, header.bfReserved1, 2);
  WriteLe(at + 8, header.bfReserved2, 2);
  WriteLe(at + 10, header.bfOffBits, 4);
  return bytes;
}

ByteSet NewBitmapOps::ToBmpFileBytes() {
  // SetPixelColor changes only the section and sets this flag, so the packed rows must catch up
  // before they are copied out.
  if (pixelsDirty_) {
    SyncPixels();
    pixelsDirty_ = false;
  }
  ByteSet file = NewBytes(kBmpFileHeaderBytes + packedDib_.size());
  // The pixel offset counts both headers and the colour table: with 256 entries, 14 + 40 + 1024 =
  // 1078.
  WriteBmpFileHeader(file.data(), static_cast<std::uint32_t>(file.size()),
                     kBmpFileHeaderBytes + kInfoHeaderBytes + static_cast<std::uint32_t>(GetPaletteSize()));
  if (!packedDib_.empty()) std::memcpy(file.data() + kBmpFileHeaderBytes, packedDib_.data(), packedDib_.size());
  return file;
}

// A capture refused for its bit count or rectangle still yields bytes: the file header alone, with
// no bitmap after it.
ByteSet AreaToBmpFileBytes(HDC dc, const RECT& area, int bitCount) {
  const std::unique_ptr<NewBitmapOps> image = NewBitmapOps::Make();
  image->CaptureFromDc(dc, area, bitCount);
  ByteSet file = image->ToBmpFileBytes();
  // The destructor calls Destroy again, so it must stay repeatable.
  image->Destroy();
  return file;
}

}  // namespace tarvik
