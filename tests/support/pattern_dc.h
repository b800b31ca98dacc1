// A memory device context holding a 32-bit bitmap whose every pixel has a colour of its
// own, so that a test can tell which source pixel went where.
#pragma once

#include <windows.h>

#include <cstdint>

#include "system/handles.h"

namespace testsupport {

// The colour of pixel (x, y), counted from the top-left corner, as 0xRRGGBB; distinct
// for every pixel of bitmaps up to 64 x 64.
inline std::uint32_t PatternColour(int x, int y) {
  return (static_cast<std::uint32_t>(x * 4) << 16) | (static_cast<std::uint32_t>(y * 4) << 8) | 0x5A;
}

class PatternDc {
 public:
  PatternDc(int width, int height)
      : width_(width), height_(height), bitmap_(Section(width, height, bits_)), selected_(dc_.get(), bitmap_.get()) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) bits_[y * width + x] = PatternColour(x, y);
  }
  PatternDc(const PatternDc&) = delete;
  PatternDc& operator=(const PatternDc&) = delete;

  HDC dc() const { return dc_.get(); }
  HBITMAP bitmap() const { return bitmap_.get(); }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  static HBITMAP Section(int width, int height, std::uint32_t*& bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first, to fill it simply
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
  }

  int width_;
  int height_;
  std::uint32_t* bits_ = nullptr;
  tarvik::MemoryDc dc_{nullptr};
  tarvik::GdiObject<HBITMAP> bitmap_;
  tarvik::SelectGuard selected_;
};

}  // namespace testsupport
