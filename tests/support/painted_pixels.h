// The client area of a control as it paints itself (WM_PRINTCLIENT into a memory DC),
// to read its pixels.
#pragma once

#include <windows.h>

#include "system/handles.h"

namespace testsupport {

class PaintedPixels {
 public:
  explicit PaintedPixels(HWND control) {
    RECT rc;
    GetClientRect(control, &rc);
    width = rc.right;
    height = rc.bottom;
    tarvik::WindowDc screen(nullptr);
    bmp_.reset(CreateCompatibleBitmap(screen.get(), width, height));
    previous_ = SelectObject(dc_.get(), bmp_.get());
    SendMessageA(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc_.get()), PRF_CLIENT);
  }
  ~PaintedPixels() { SelectObject(dc_.get(), previous_); }
  PaintedPixels(const PaintedPixels&) = delete;
  PaintedPixels& operator=(const PaintedPixels&) = delete;

  COLORREF at(int x, int y) const { return GetPixel(dc_.get(), x, y); }

  int width = 0;
  int height = 0;

 private:
  tarvik::MemoryDc dc_{nullptr};
  tarvik::GdiObject<HBITMAP> bmp_;
  HGDIOBJ previous_ = nullptr;
};

}  // namespace testsupport
