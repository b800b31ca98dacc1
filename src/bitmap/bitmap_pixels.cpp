// Reading and writing the pixels of the image the object holds, putting it on the
// clipboard and drawing it into a window.
#include <climits>
#include <cstring>

#include "system/dib_info.h"
#include "bitmap/new_bitmap_ops.h"
#include "system/handles.h"

namespace tarvik {

void NewBitmapOps::RefreshPixels() {
  if (!pixelsDirty_) return;
  SyncPixels();
  pixelsDirty_ = false;
}

ByteSet NewBitmapOps::GetPixelBytes() {
  RefreshPixels();
  // Bytes handed over whole (AttachBitmap) need not hold the rows their header names:
  // no more is given than lies after the header and colour table.
  const std::int64_t wanted = GetPixelDataSize();
  const std::int64_t there = static_cast<std::int64_t>(packedDib_.size()) - kInfoHeaderBytes - GetPaletteSize();
  const std::int64_t count64 = wanted < there ? wanted : there;
  if (count64 <= 0) return ByteSet();
  const std::size_t count = static_cast<std::size_t>(count64);
  ByteSet rows = NewBytes(count);
  std::memcpy(rows.data(), packedDib_.data() + (packedDib_.size() - count), count);
  return rows;
}

COLORREF NewBitmapOps::GetPixelColor(int x, int y) {
  RefreshPixels();
  return GetPixel(section_.dc.get(), x, y);
}

bool NewBitmapOps::SetPixelColor(int x, int y, COLORREF colour) {
  // Some systems (Wine) report a pixel outside the bitmap as written; it was not, and
  // the packed rows must not be marked as lagging behind for it.
  BITMAP description{};
  if (!GetObjectA(section_.bitmap.get(), sizeof description, &description)) return false;
  if (x < 0 || y < 0 || x >= description.bmWidth || y >= description.bmHeight) return false;
  const bool written = SetPixelV(section_.dc.get(), x, y, colour) != FALSE;
  if (written) pixelsDirty_ = true;
  return written;
}

bool NewBitmapOps::CopyToClipboard() {
  // Without an image the size reads as 0, and the system's bitmap for that is one
  // monochrome pixel.
  BITMAP description{};
  GetObjectA(section_.bitmap.get(), sizeof description, &description);
  GdiObject<HBITMAP> copy(CreateCompatibleBitmap(screenDc_.get(), description.bmWidth, description.bmHeight));
  // Offering no bitmap would empty the clipboard and announce a bitmap nobody renders.
  if (!copy.get()) return false;
  {
    MemoryDc dc(nullptr);
    SelectGuard selected(dc.get(), copy.get());
    BitBlt(dc.get(), 0, 0, description.bmWidth, description.bmHeight, section_.dc.get(), 0, 0, SRCCOPY);
  }
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  const bool taken = SetClipboardData(CF_BITMAP, copy.get()) != nullptr;
  CloseClipboard();
  // Once taken the bitmap is the clipboard's; one it refused is still ours to delete.
  if (taken) copy.release();
  return taken;
}

bool NewBitmapOps::DrawToWindow(HWND window) {
  BITMAP description{};
  if (!GetObjectA(section_.bitmap.get(), sizeof description, &description)) return false;
  // Shared by GetDIBits and SetDIBitsToDevice, with room for the colour table GetDIBits
  // writes for 1, 4 and 8 bits.
  DibInfo info = DescribeDib(description.bmWidth, description.bmHeight, description.bmBitsPixel);
  // No row at 32 bits or fewer per pixel is longer than 4 bytes a pixel.
  const std::uint64_t bytes = static_cast<std::uint64_t>(description.bmWidth > 0 ? description.bmWidth : 0) *
                              static_cast<std::uint64_t>(description.bmHeight > 0 ? description.bmHeight : 0) * 4;
  if (bytes > static_cast<std::uint64_t>(INT32_MAX)) return true;
  ByteSet buffer = NewBytes(static_cast<std::size_t>(bytes));
  void* rows = buffer.empty() ? nullptr : buffer.data();
  BITMAPINFO* described = reinterpret_cast<BITMAPINFO*>(&info);
  GetDIBits(section_.dc.get(), section_.bitmap.get(), 0, static_cast<UINT>(description.bmHeight), rows, described, DIB_RGB_COLORS);
  WindowDc dc(window);
  SetDIBitsToDevice(dc.get(), 0, 0, static_cast<DWORD>(description.bmWidth), static_cast<DWORD>(description.bmHeight),
                    0, 0, 0, static_cast<UINT>(description.bmHeight), rows, described, DIB_RGB_COLORS);
  return true;
}

}  // namespace tarvik
