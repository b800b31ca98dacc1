#include "inspector/snapshot.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "system/dib_info.h"
#include "common/bmp_file.h"
#include "inspector/window_queries.h"
#include "system/waits.h"
#include "system/handles.h"
#include "system/runtime.h"

namespace tarvik {

namespace {

// The system may write colour masks or a colour table after the information header;
// only the header itself goes into the file.
constexpr std::size_t kFileHeaders = kBmpFileHeaderBytes + kInfoHeaderBytes;

// Pixel data beyond this is not captured: the window's bitmap and the file each hold it
// whole, and a 32-bit process cannot count on room for two such blocks much larger. An
// 8K screen's worth of 32-bit pixels (7680 x 4320) still fits.
constexpr std::uint64_t kMaxSnapshotPixelBytes = std::uint64_t{128} << 20;

// At most 4 bytes a pixel: the most any screen depth takes, and the depth a palette
// bitmap is read at.
bool TooLargeToCapture(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4u > kMaxSnapshotPixelBytes;
}

// The file with room for the pixels, zero-filled; empty when the memory is not there.
ByteSet NewSnapshotFile(std::uint32_t pixelBytes) {
  ByteSet file;
  FallibleAllocations fallible;
  try {
    file.resize(kFileHeaders + pixelBytes);
  } catch (const std::bad_alloc&) {
    file.clear();
  } catch (const std::length_error&) {
    file.clear();
  }
  return file;
}

// The window printed into a bitmap of its size, as a BMP file; empty when it cannot be.
ByteSet PrintedWindowFile(HWND window) {
  RECT rc{};
  GetWindowRect(window, &rc);
  const int width = rc.right - rc.left;
  const int height = rc.bottom - rc.top;
  if (TooLargeToCapture(width, height)) return ByteSet();
  WindowDc screen(nullptr);
  if (!screen.get()) return ByteSet();
  MemoryDc memory(screen.get());
  if (!memory.get()) return ByteSet();
  GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(screen.get(), width, height));
  if (!bitmap.get()) return ByteSet();
  // Declared after the bitmap, so the previous object is selected back before the
  // bitmap is deleted.
  SelectGuard selected(memory.get(), bitmap.get());
  if (!PrintWindow(window, memory.get(), 0)) return ByteSet();

  BITMAP described{};
  GetObjectA(bitmap.get(), sizeof described, &described);
  DibInfo info;
  std::memset(&info, 0, sizeof info);
  info.header.biSize = sizeof info.header;
  GetDIBits(memory.get(), bitmap.get(), 0, 0, nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  if (info.header.biBitCount <= 8) {
    // A palette bitmap (a palette screen, or the 1 x 1 monochrome bitmap of a window
    // without area) would need a colour table the file has no room for: take its
    // pixels at 32 bits instead, so the file stays a plain 54-byte-header BMP.
    info.header.biBitCount = 32;
    info.header.biClrUsed = 0;
    info.header.biClrImportant = 0;
    const LONG rows = info.header.biHeight < 0 ? -info.header.biHeight : info.header.biHeight;
    info.header.biSizeImage = static_cast<DWORD>(info.header.biWidth) * 4u * static_cast<DWORD>(rows);
  }
  if (info.header.biSizeImage > kMaxSnapshotPixelBytes) return ByteSet();
  // The pixels are read straight into the file, after its headers.
  const std::uint32_t reserved = info.header.biSizeImage;
  ByteSet file = NewSnapshotFile(reserved);
  if (file.empty()) return ByteSet();
  info.header.biCompression = BI_RGB;
  GetDIBits(memory.get(), bitmap.get(), 0, static_cast<UINT>(described.bmHeight),
            reserved == 0 ? nullptr : file.data() + kFileHeaders, reinterpret_cast<BITMAPINFO*>(&info),
            DIB_RGB_COLORS);

  // The headers must describe exactly the bytes that follow them, even should the
  // second call report another image size than the first.
  const std::uint32_t pixelBytes = info.header.biSizeImage < reserved ? info.header.biSizeImage : reserved;
  file.resize(kFileHeaders + pixelBytes);
  info.header.biSizeImage = pixelBytes;
  const std::uint32_t offBits = kBmpFileHeaderBytes + info.header.biSize;
  WriteBmpFileHeader(file.data(), offBits + pixelBytes, offBits);
  std::memcpy(&file[kBmpFileHeaderBytes], &info.header, kInfoHeaderBytes);
  return file;
}

}  // namespace

ByteSet CaptureWindowSnapshot(HWND window) {
  if (!IsWindowHandleValid(window)) return ByteSet();
  // PrintWindow waits for the window to paint, and a window that has just answered can
  // still stop in its paint: the printing runs where it is waited for only a bounded
  // time, once the window's thread has answered, and makes, owns and frees everything it
  // uses, should it end late.
  auto file = std::make_shared<ByteSet>();
  const BoundedResult printed = RunForWindow(window, [window, file]() -> LONG_PTR {
    *file = PrintedWindowFile(window);
    return 1;
  });
  if (!printed.finished()) return ByteSet();
  return std::move(*file);
}

}  // namespace tarvik
