// Reads the headers and pixels of BMP file bytes, so that tests can check images
// without going through the code under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

inline std::uint32_t ReadLe(const std::vector<std::uint8_t>& bytes, std::size_t offset, int length) {
  std::uint32_t value = 0;
  for (int i = length - 1; i >= 0; --i) value = (value << 8) | bytes.at(offset + i);
  return value;
}

struct BmpFile {
  bool valid = false;  // a file header and a whole info header are there
  std::uint32_t fileSize = 0;
  std::uint32_t reserved = 0;
  std::uint32_t pixelOffset = 0;
  std::uint32_t infoSize = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t planes = 0;
  std::uint32_t bitCount = 0;
  std::uint32_t compression = 0;
  std::uint32_t sizeImage = 0;
  std::uint32_t clrUsed = 0;
  std::uint32_t clrImportant = 0;
};

inline BmpFile ReadBmpFile(const std::vector<std::uint8_t>& bytes) {
  BmpFile f;
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return f;
  f.valid = true;
  f.fileSize = ReadLe(bytes, 2, 4);
  f.reserved = ReadLe(bytes, 6, 4);
  f.pixelOffset = ReadLe(bytes, 10, 4);
  f.infoSize = ReadLe(bytes, 14, 4);
  f.width = static_cast<std::int32_t>(ReadLe(bytes, 18, 4));
  f.height = static_cast<std::int32_t>(ReadLe(bytes, 22, 4));
  f.planes = ReadLe(bytes, 26, 2);
  f.bitCount = ReadLe(bytes, 28, 2);
  f.compression = ReadLe(bytes, 30, 4);
  f.sizeImage = ReadLe(bytes, 34, 4);
  f.clrUsed = ReadLe(bytes, 46, 4);
  f.clrImportant = ReadLe(bytes, 50, 4);
  return f;
}

// The pixel (x, y), y counted from the top, of a bottom-up 32-bit BMP as 0xRRGGBB.
inline std::uint32_t PixelOf32BitBmp(const std::vector<std::uint8_t>& bytes, int x, int y) {
  const BmpFile f = ReadBmpFile(bytes);
  const std::size_t row = static_cast<std::size_t>(f.height - 1 - y);
  const std::size_t at = f.pixelOffset + row * 4 * f.width + 4 * static_cast<std::size_t>(x);
  return ReadLe(bytes, at, 4) & 0xFFFFFF;
}

}  // namespace testsupport
