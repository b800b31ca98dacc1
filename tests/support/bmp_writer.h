// Writes BMP file bytes and bitmaps of known pixels for tests, without going through the
// code under test.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace testsupport {

inline void PutLe(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value, int length) {
  for (int i = 0; i < length; ++i) bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

inline std::uint32_t RowStride(int width, int bitCount) {
  return ((static_cast<std::uint32_t>(width) * bitCount + 31) / 32) * 4;
}

inline int PaletteEntries(int bitCount) { return bitCount == 1 ? 2 : bitCount == 4 ? 16 : bitCount == 8 ? 256 : 0; }

// An uncompressed, bottom-up BMP file with a 40-byte info header. The colour table is
// entry i = (blue i, green 255 - i, red i / 2, 0), not one of the bitmap class's own;
// row byte (x, y), y counted from the top, is rowByte(x, y).
inline std::vector<std::uint8_t> MakeBmpFile(int width, int height, int bitCount,
                                             const std::function<std::uint8_t(int, int)>& rowByte) {
  const std::uint32_t stride = RowStride(width, bitCount);
  const std::uint32_t palette = 4u * PaletteEntries(bitCount);
  const std::uint32_t pixels = stride * static_cast<std::uint32_t>(height);
  std::vector<std::uint8_t> file(54 + palette + pixels, 0);
  file[0] = 'B';
  file[1] = 'M';
  PutLe(file, 2, static_cast<std::uint32_t>(file.size()), 4);
  PutLe(file, 10, 54 + palette, 4);
  PutLe(file, 14, 40, 4);
  PutLe(file, 18, static_cast<std::uint32_t>(width), 4);
  PutLe(file, 22, static_cast<std::uint32_t>(height), 4);
  PutLe(file, 26, 1, 2);
  PutLe(file, 28, static_cast<std::uint32_t>(bitCount), 2);
  PutLe(file, 34, pixels, 4);
  PutLe(file, 38, 2835, 4);
  PutLe(file, 42, 2835, 4);
  for (std::uint32_t i = 0; i < palette / 4; ++i) {
    file[54 + 4 * i] = static_cast<std::uint8_t>(i);
    file[54 + 4 * i + 1] = static_cast<std::uint8_t>(255 - i);
    file[54 + 4 * i + 2] = static_cast<std::uint8_t>(i / 2);
  }
  for (int y = 0; y < height; ++y) {
    const std::size_t row = 54 + palette + stride * static_cast<std::uint32_t>(height - 1 - y);
    for (std::uint32_t x = 0; x < stride; ++x) file[row + x] = rowByte(static_cast<int>(x), y);
  }
  return file;
}

// A 32-bit DIB section of width x height, selected into no device context, whose pixel
// (x, y) from the top is colour(x, y) as 0xRRGGBB.
inline HBITMAP MakeColourBitmap(int width, int height, const std::function<std::uint32_t(int, int)>& colour) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return nullptr;
  auto* pixels = static_cast<std::uint32_t*>(bits);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels[y * width + x] = colour(x, y);
  GdiFlush();
  return bitmap;
}

// 0xRRGGBB as the COLORREF 0x00BBGGRR that GetPixel gives.
inline COLORREF ColourRefOf(std::uint32_t rgb) { return RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace testsupport
