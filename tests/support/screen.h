// The screen as the user sees it: one pixel of it, and its colour depth.
#pragma once

#include <windows.h>

#include "system/handles.h"

namespace testsupport {

inline COLORREF ScreenPixel(int x, int y) {
  tarvik::WindowDc screen(nullptr);
  return GetPixel(screen.get(), x, y);
}

inline COLORREF ScreenPixel(POINT p) { return ScreenPixel(p.x, p.y); }

inline int ScreenBitsPerPixel() {
  tarvik::WindowDc screen(nullptr);
  return GetDeviceCaps(screen.get(), BITSPIXEL) * GetDeviceCaps(screen.get(), PLANES);
}

}  // namespace testsupport
