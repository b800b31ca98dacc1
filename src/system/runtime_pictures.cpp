// The runtime's own control classes: the picture box and the transparent label.
#include <windows.h>

#include <map>
#include <memory>
#include <utility>

#include "system/runtime_internal.h"

namespace tarvik {
namespace rt {

const char kPictureClass[] = "TarvikPicture";
const char kHintClass[] = "TarvikHint";

namespace {

struct PictureData {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // composed over the box's white background
  PictureFit fit = PictureFit::Centred;
};

// The picture of every box, from its creation to its destruction.
std::map<HWND, PictureData> pictures;
// One decoder serves every picture box while any exists.
std::unique_ptr<PictureDecoder> sharedDecoder;

PictureData* DataOf(HWND h) {
  const auto it = pictures.find(h);
  return it == pictures.end() ? nullptr : &it->second;
}

// Where the picture goes in a box: centred boxes scale it down, keeping its
// proportions, only when it is larger than the box.
RECT PictureTarget(const PictureData& p, const RECT& box) {
  const int bw = box.right - box.left;
  const int bh = box.bottom - box.top;
  int w = p.width;
  int h = p.height;
  if (p.fit == PictureFit::TopLeft) return RECT{0, 0, w, h};
  if (w > bw || h > bh) {
    // Scale by the tighter of the two ratios, rounding to whole pixels.
    if (static_cast<long long>(w) * bh > static_cast<long long>(h) * bw) {
      h = static_cast<int>(static_cast<long long>(h) * bw / w);
      w = bw;
    } else {
      w = static_cast<int>(static_cast<long long>(w) * bh / h);
      h = bh;
    }
    if (w < 1) w = 1;
    if (h < 1) h = 1;
  }
  const int x = (bw - w) / 2;
  const int y = (bh - h) / 2;
  return RECT{x, y, x + w, y + h};
}

void PaintPicture(HWND hwnd, HDC dc) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  PictureData* p = DataOf(hwnd);
  if (!p || p->pixels.empty()) return;
  const RECT t = PictureTarget(*p, rc);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = p->width;
  bi.bmiHeader.biHeight = -p->height;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  const bool scaled = (t.right - t.left) != p->width || (t.bottom - t.top) != p->height;
  const int oldMode = SetStretchBltMode(dc, scaled ? HALFTONE : COLORONCOLOR);
  if (scaled) SetBrushOrgEx(dc, 0, 0, nullptr);
  StretchDIBits(dc, t.left, t.top, t.right - t.left, t.bottom - t.top, 0, 0, p->width, p->height,
                p->pixels.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
  SetStretchBltMode(dc, oldMode);
}

// Paints for the screen and for printing alike; true when the message was either.
bool PaintOrPrint(HWND hwnd, UINT msg, WPARAM wp, void (*paint)(HWND, HDC)) {
  if (msg == WM_PRINTCLIENT) {
    paint(hwnd, reinterpret_cast<HDC>(wp));
    return true;
  }
  if (msg != WM_PAINT) return false;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  paint(hwnd, dc);
  EndPaint(hwnd, &ps);
  return true;
}

LRESULT CALLBACK PictureProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (PaintOrPrint(hwnd, msg, wp, PaintPicture)) return 0;
  switch (msg) {
    case WM_NCCREATE:
      if (pictures.empty()) sharedDecoder = std::make_unique<PictureDecoder>();
      pictures[hwnd] = PictureData();
      break;
    case WM_NCDESTROY:
      pictures.erase(hwnd);
      if (pictures.empty()) sharedDecoder.reset();
      break;
    case WM_ERASEBKGND:
      return 1;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// The transparent label draws what lies beneath it (the controls below it in the
// stacking order and the window's background), then only its text.
void PaintHint(HWND hwnd, HDC dc) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  HWND parent = GetParent(hwnd);
  RECT mine;
  GetWindowRect(hwnd, &mine);
  MemoryDc mem(dc);
  GdiObject<HBITMAP> bmp(CreateCompatibleBitmap(dc, rc.right, rc.bottom));
  SelectGuard sel(mem.get(), bmp.get());
  if (WindowInstance* w = InstanceOf(parent)) FillRect(mem.get(), &rc, w->background.get());
  else FillRect(mem.get(), &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  std::vector<HWND> below;
  for (HWND s = GetWindow(hwnd, GW_HWNDNEXT); s; s = GetWindow(s, GW_HWNDNEXT)) {
    RECT r, overlap;
    if (IsWindowVisible(s) && GetWindowRect(s, &r) && IntersectRect(&overlap, &r, &mine) && EqualRect(&overlap, &mine)) below.push_back(s);
  }
  for (auto it = below.rbegin(); it != below.rend(); ++it) {
    RECT r;
    GetWindowRect(*it, &r);
    POINT old;
    SetViewportOrgEx(mem.get(), r.left - mine.left, r.top - mine.top, &old);
    SendMessageA(*it, WM_PRINT, reinterpret_cast<WPARAM>(mem.get()),
                 PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
    SetViewportOrgEx(mem.get(), old.x, old.y, nullptr);
  }
  BitBlt(dc, 0, 0, rc.right, rc.bottom, mem.get(), 0, 0, SRCCOPY);
  char text[512] = {};
  GetWindowTextA(hwnd, text, sizeof text);
  ControlInstance* c = ControlOf(hwnd);
  const unsigned rgb = c ? c->desc->textColor : 0xFF0000;
  SetTextColor(dc, RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  SelectGuard fontSel(dc, c ? FontOf(*c) : GetStockObject(DEFAULT_GUI_FONT));
  DrawTextA(dc, text, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SetBkMode(dc, oldMode);
}

LRESULT CALLBACK HintProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (PaintOrPrint(hwnd, msg, wp, PaintHint)) return 0;
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_SETFONT:
      // The label shows the font its control instance keeps, as every control of the
      // runtime does.
      return 0;
    case WM_GETFONT: {
      const ControlInstance* c = ControlOf(hwnd);
      return reinterpret_cast<LRESULT>(c ? FontOf(*c) : nullptr);
    }
    case WM_SETTEXT: {
      const LRESULT r = DefWindowProcA(hwnd, msg, wp, lp);
      InvalidateRect(hwnd, nullptr, FALSE);
      return r;
    }
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

void RegisterControlClasses() {
  RegisterRuntimeClass(kPictureClass, PictureProc, IDC_ARROW);
  RegisterRuntimeClass(kHintClass, HintProc, IDC_IBEAM);
}

void SetPictureBytes(HWND picture, const ByteSet& bytes, PictureFit fit) {
  PictureData* p = DataOf(picture);
  if (!p) return;
  p->fit = fit;
  p->pixels.clear();
  p->width = p->height = 0;
  RECT rc;
  GetClientRect(picture, &rc);
  DecodedImage img;
  bool decoded = false;
  if (sharedDecoder) {
    // The decoder tries a picture's memory and does without a picture too large for the
    // memory left, as without one it cannot read, rather than ending the program.
    FallibleAllocations fallible;
    decoded = sharedDecoder->Decode(bytes, rc.right, rc.bottom, img);
  }
  if (decoded) {
    ComposeOverWhite(img);
    p->width = img.width;
    p->height = img.height;
    p->pixels = std::move(img.pixels);
  }
  InvalidateRect(picture, nullptr, FALSE);
}

}  // namespace rt
}  // namespace tarvik
