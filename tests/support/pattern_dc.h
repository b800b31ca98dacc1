// A memory device context holding a 32-bit bitmap whose every pixel has a colour of its
// own, so that a test can tell which source pixel went where.
#pragma once

#include <windows.h>

#include <cstdint>

namespace testsupport {

// The colour of pixel (x, y), counted from the top-left corner, as 0xRRGGBB; distinct
// for every pixel of bitmaps up to 64 x 64.
inline std::uint32_t PatternColour(int x, int y) {
  return (static_cast<std::uint32_t>(x * 4) << 16) | (static_cast<std::uint32_t>(y * 4) << 8) | 0x5A;
}

class PatternDc {
 public:
  PatternDc(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first, to fill it simply
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    previous_ = SelectObject(dc_, bitmap_);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) bits_[y * width + x] = PatternColour(x, y);
  }
  ~PatternDc() {
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  PatternDc(const PatternDc&) = delete;
  PatternDc& operator=(const PatternDc&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_;
  int height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  std::uint32_t* bits_ = nullptr;
};

}  // namespace testsupport
