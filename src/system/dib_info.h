// What the bitmap class and the window snapshot share about DIB descriptions.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>

namespace tarvik {

// The BITMAPINFOHEADER that starts a packed bitmap and follows a BMP file's file header.
constexpr std::uint32_t kInfoHeaderBytes = 40;

// The colour-table entries a packed bitmap of that bit count holds: 2, 16 or 256 for 1,
// 4 or 8 bits, none for any other.
inline std::int32_t ColourTableEntries(std::uint32_t bitCount) {
  switch (bitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

// A DIB description with room for the longest colour table.
struct DibInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colours[256];
};

// An uncompressed, bottom-up description of that size and depth, its colour table zero.
inline DibInfo DescribeDib(LONG width, LONG height, WORD bitCount) {
  DibInfo info;
  std::memset(&info, 0, sizeof info);
  info.header.biSize = sizeof info.header;
  info.header.biWidth = width;
  info.header.biHeight = height;
  info.header.biPlanes = 1;
  info.header.biBitCount = bitCount;
  info.header.biCompression = BI_RGB;
  return info;
}

}  // namespace tarvik
