// The client area of a control as it paints itself (WM_PRINTCLIENT into a memory DC),
// to read its pixels.
#pragma once

#include <windows.h>

#include "system/handles.h"

namespace testsupport {

class PaintedPixels {
 public:
  explicit PaintedPixels(HWND control)
      : width(ClientSize(control).cx),
        height(ClientSize(control).cy),
        bmp_(ScreenBitmap(width, height)),
        selected_(dc_.get(), bmp_.get()) {
    SendMessageA(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc_.get()), PRF_CLIENT);
  }
  PaintedPixels(const PaintedPixels&) = delete;
  PaintedPixels& operator=(const PaintedPixels&) = delete;

  COLORREF at(int x, int y) const { return GetPixel(dc_.get(), x, y); }

  const int width;
  const int height;

 private:
  static SIZE ClientSize(HWND control) {
    RECT rc{};
    GetClientRect(control, &rc);
    return SIZE{rc.right, rc.bottom};
  }
  static HBITMAP ScreenBitmap(int width, int height) {
    const tarvik::WindowDc screen(nullptr);
    return CreateCompatibleBitmap(screen.get(), width, height);
  }

  tarvik::MemoryDc dc_{nullptr};
  tarvik::GdiObject<HBITMAP> bmp_;
  tarvik::SelectGuard selected_;
};

}  // namespace testsupport
