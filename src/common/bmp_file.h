// The file header that makes a DIB description and its pixels a BMP file.
#pragma once

#include <cstdint>

#include "common/little_endian.h"

namespace tarvik {

constexpr std::uint32_t kBmpFileHeaderBytes = 14;

// Writes the 14-byte file header at the start of a BMP file of fileSize bytes whose
// pixel rows begin pixelOffset bytes into it; the reserved fields are 0.
inline void WriteBmpFileHeader(std::uint8_t* at, std::uint32_t fileSize, std::uint32_t pixelOffset) {
  at[0] = 'B';
  at[1] = 'M';
  WriteLe(at + 2, fileSize, 4);
  WriteLe(at + 6, 0, 4);
  WriteLe(at + 10, pixelOffset, 4);
}

}  // namespace tarvik
