// Decodes the picture formats that picture boxes and mouse pointers are given: BMP file
// bytes, PNG, ICO and CUR. Everything becomes 32-bit BGRA pixels, top-down, with straight
// (not premultiplied) alpha.
#pragma once

#include <cstdint>
#include <vector>

#include "common/text.h"

namespace tarvik {

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, row after row from the top
};

// For ICO and CUR files holding several images, the image chosen is the largest that
// fits in fitWidth x fitHeight, or the smallest of all when none fits (0 x 0: the
// largest image). Returns false for bytes it does not understand or that are damaged;
// it never reads outside the given bytes.
bool DecodeImage(const ByteSet& bytes, int fitWidth, int fitHeight, DecodedImage& out);

// Inflates a zlib stream (RFC 1950/1951). False on damaged input or when the output
// would exceed maxOutput bytes.
bool ZlibInflate(const std::uint8_t* data, std::size_t size, std::size_t maxOutput,
                 std::vector<std::uint8_t>& out);

}  // namespace tarvik
