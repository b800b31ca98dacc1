// Icons for tests: one of known pixels, and what GetIconInfo tells of an icon with the
// bitmaps it hands over released.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "system/handles.h"

namespace testsupport {

enum class RedHalf { kLeft, kRight };

// A 32 x 32 icon, opaque red on one half and transparent on the other.
inline tarvik::UniqueIcon HalfRedIcon(RedHalf red) {
  std::vector<std::uint32_t> colour(32 * 32, 0);
  // The mask: 1 keeps the background, 0 draws the colour; 32 pixels are 4 bytes a row.
  std::vector<std::uint8_t> mask(4 * 32, 0);
  const bool left = red == RedHalf::kLeft;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x)
      if ((x < 16) == left) colour[y * 32 + x] = 0x00FF0000;  // 0xAARRGGBB, no alpha
    for (int b = 0; b < 4; ++b) mask[y * 4 + b] = (b < 2) == left ? 0x00 : 0xFF;
  }
  const tarvik::GdiObject<HBITMAP> colourBitmap(CreateBitmap(32, 32, 1, 32, colour.data()));
  const tarvik::GdiObject<HBITMAP> maskBitmap(CreateBitmap(32, 32, 1, 1, mask.data()));
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = colourBitmap.get();
  info.hbmMask = maskBitmap.get();
  return tarvik::UniqueIcon(CreateIconIndirect(&info));
}

// GetIconInfo of an icon or cursor; the colour and mask bitmaps it makes go with this.
class IconFacts {
 public:
  explicit IconFacts(HICON icon)
      : read_(GetIconInfo(icon, &info_) != FALSE), colour_(info_.hbmColor), mask_(info_.hbmMask) {}
  bool read() const { return read_; }
  const ICONINFO& info() const { return info_; }

 private:
  ICONINFO info_{};
  bool read_;
  tarvik::GdiObject<HBITMAP> colour_;
  tarvik::GdiObject<HBITMAP> mask_;
};

}  // namespace testsupport
