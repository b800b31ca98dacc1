// Windows that paint one colour, for the screen and for printing alike: under Wine a
// window prints only what it paints in answer to WM_PRINTCLIENT. Used by the fixture
// program too, so it needs nothing of the program's own code but the handle owners,
// which stand alone.
#pragma once

#include <windows.h>

#include "system/handles.h"

namespace testsupport {

// Paints the client area in the colour for WM_PAINT and WM_PRINTCLIENT; false for any
// other message, which the caller then handles.
inline bool PaintSolid(HWND hwnd, UINT msg, WPARAM wp, COLORREF colour) {
  if (msg != WM_PAINT && msg != WM_PRINTCLIENT) return false;
  PAINTSTRUCT ps;
  HDC dc = msg == WM_PAINT ? BeginPaint(hwnd, &ps) : reinterpret_cast<HDC>(wp);
  RECT rc;
  GetClientRect(hwnd, &rc);
  const tarvik::GdiObject<HBRUSH> brush(CreateSolidBrush(colour));
  FillRect(dc, &rc, brush.get());
  if (msg == WM_PAINT) EndPaint(hwnd, &ps);
  return true;
}

// A hidden pop-up window of this process, painted in one colour.
class SolidWindow {
 public:
  SolidWindow(int w, int h, COLORREF colour) : width(w), height(h) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TestSolidWindow";
    RegisterClassA(&wc);
    hwnd = CreateWindowExA(0, wc.lpszClassName, "painted", WS_POPUP, 0, 0, w, h, nullptr, nullptr, wc.hInstance,
                           nullptr);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
  }
  ~SolidWindow() { DestroyWindow(hwnd); }
  SolidWindow(const SolidWindow&) = delete;
  SolidWindow& operator=(const SolidWindow&) = delete;

  HWND hwnd = nullptr;
  int width;
  int height;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (PaintSolid(hwnd, msg, wp, static_cast<COLORREF>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)))) return 0;
    return DefWindowProcA(hwnd, msg, wp, lp);
  }
};

}  // namespace testsupport
