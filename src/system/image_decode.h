// The pictures that picture boxes and mouse pointers are given: the program's own stored
// PNG, ICO and CUR pictures and the BMP file bytes it makes itself. Windows decodes them:
// the Windows Imaging Component the pictures, CreateIconFromResourceEx the cursors.
#pragma once

#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstdint>
#include <vector>

#include "common/text.h"
#include "system/handles.h"

namespace tarvik {

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, straight alpha, row after row from the top
};

// Windows' decoders, ready for many pictures: the imaging factory, which costs more to
// make than a small picture to decode, is made once. Made and used on a thread with COM
// initialised, as the runtime's user-interface thread has.
class PictureDecoder {
 public:
  PictureDecoder();

  // BMP, PNG, ICO or CUR bytes as pixels. Of an icon with several images, the one chosen
  // is the largest that fits in fitWidth x fitHeight, or the smallest of all when none
  // fits (0 leaves that side free); of a cursor, its first image. False for bytes that
  // are none of these, damaged or too large.
  bool Decode(const ByteSet& bytes, int fitWidth, int fitHeight, DecodedImage& out) const;

 private:
  Microsoft::WRL::ComPtr<IWICImagingFactory> factory_;
};

// The pixels as drawn over a white background: opaque, 0x00RRGGBB.
void ComposeOverWhite(DecodedImage& image);

// A cursor from the first image of CUR (or ICO) bytes, none when not possible.
UniqueCursor CursorFromBytes(const ByteSet& bytes);

}  // namespace tarvik
