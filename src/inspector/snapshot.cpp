#include "inspector/snapshot.h"

#include <cstring>

#include "inspector/window_queries.h"
#include "system/handles.h"
#include "system/runtime.h"

namespace tarvik {

namespace {

// The information header with room for the colour masks or colour table that the
// system may write after it; only the 40-byte header goes into the file.
struct DibInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colours[256];
};

void PutDword(ByteSet& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

ByteSet CaptureWindowSnapshot(HWND window) {
  if (!IsWindowHandleValid(window)) return ByteSet();
  if (!WindowAnswers(window)) return ByteSet();
  RECT rc{};
  GetWindowRect(window, &rc);
  const int width = rc.right - rc.left;
  const int height = rc.bottom - rc.top;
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
  ByteSet pixels(info.header.biSizeImage, 0);
  info.header.biCompression = BI_RGB;
  GetDIBits(memory.get(), bitmap.get(), 0, static_cast<UINT>(described.bmHeight),
            pixels.empty() ? nullptr : pixels.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);

  // The headers must describe exactly the bytes that follow them, even should the
  // second call report another image size than the first.
  if (info.header.biSizeImage < pixels.size()) pixels.resize(info.header.biSizeImage);
  info.header.biSizeImage = static_cast<DWORD>(pixels.size());
  const std::uint32_t offBits = 14 + info.header.biSize;
  ByteSet file(54 + pixels.size(), 0);
  file[0] = 'B';
  file[1] = 'M';
  PutDword(file, 2, offBits + static_cast<std::uint32_t>(pixels.size()));
  PutDword(file, 10, offBits);
  std::memcpy(&file[14], &info.header, 40);
  if (!pixels.empty()) std::memcpy(&file[54], pixels.data(), pixels.size());
  return file;
}

}  // namespace tarvik
