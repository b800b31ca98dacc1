// The bitmap object's captures of windows and of the screen, and its drawing into a
// window. Under Wine a window prints only what it paints in answer to WM_PRINTCLIENT.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>

#include "bitmap/new_bitmap_ops.h"
#include "support/bmp_writer.h"
#include "support/fixture_client.h"
#include "support/gui_driver.h"
#include "support/gui_resources.h"
#include "support/screen.h"
#include "system/handles.h"

using namespace tarvik;
using testsupport::FixtureProcess;

namespace {

// The three colours are distinct and none is black, so a pixel left at 0 cannot pass for a painted
// one. In kLeft and kRight red and blue differ, so swapped channels would show as well.
constexpr COLORREF kCorner = RGB(0, 200, 0);
constexpr COLORREF kLeft = RGB(220, 10, 30);
constexpr COLORREF kRight = RGB(20, 40, 230);

// A window of the test process whose client area shows a 10 x 10 green square in its
// top-left corner, then red on its left half and blue on its right half, painted alike
// for the screen and for printing.
class QuadWindow {
 public:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The class has no background brush and the paint below covers the client area completely, so
    // erasing is reported as done.
    if (msg == WM_ERASEBKGND) return 1;
    if (msg == WM_PAINT || msg == WM_PRINTCLIENT) {
      PAINTSTRUCT ps;
      // WM_PRINTCLIENT brings its device context in wParam. BeginPaint belongs to WM_PAINT alone
      // and needs its EndPaint, or the area stays invalid and paint messages keep coming.
      HDC dc = msg == WM_PAINT ? BeginPaint(hwnd, &ps) : reinterpret_cast<HDC>(wp);
      RECT rc;
      GetClientRect(hwnd, &rc);
      // At() divides the client width the same way, so both agree on the boundary for odd widths
      // too: 60 pixels give red in columns 0 to 29 and blue from 30.
      const int half = rc.right / 2;
      Fill(dc, RECT{0, 0, half, rc.bottom}, kLeft);
      Fill(dc, RECT{half, 0, rc.right, rc.bottom}, kRight);
      // Drawn last because it lies over the red half; At() tests the corner first for the same
      // reason.
      Fill(dc, RECT{0, 0, 10, 10}, kCorner);
      if (msg == WM_PAINT) EndPaint(hwnd, &ps);
      return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
  }

  QuadWindow(DWORD style, int x, int y, int width, int height) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "BitmapCaptureTestQuad";
    // For a second window the class already exists and this call fails; its result is ignored
    // because the class registered first serves that window too.
    RegisterClassA(&wc);
    // Topmost, so that ordinary windows do not cover the pixels that are read from the screen. The
    // size is the outer one; without a frame the client area has the same size.
    hwnd_ = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "quad", style, x, y, width, height, nullptr, nullptr,
                            wc.hInstance, nullptr);
    ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    UpdateWindow(hwnd_);
    // Messages are pumped until a point in the blue half shows on the screen, for an 80 x 50
    // client area the point (60, 25). The outcome is stored for the test to assert, since gtest's
    // ASSERT macros cannot be used in a constructor.
    shown_ = testsupport::PumpUntil([this] {
      POINT right{client().cx * 3 / 4, client().cy / 2};
      ClientToScreen(hwnd_, &right);
      return testsupport::ScreenPixel(right) == kRight;
    });
  }
  ~QuadWindow() { DestroyWindow(hwnd_); }
  QuadWindow(const QuadWindow&) = delete;
  QuadWindow& operator=(const QuadWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  // Whether its paint showed on the screen once it was made.
  bool shown() const { return shown_; }
  SIZE client() const {
    RECT rc;
    GetClientRect(hwnd_, &rc);
    return SIZE{rc.right, rc.bottom};
  }
  // The expected colour of a client-area pixel.
  COLORREF At(int x, int y) const {
    if (x < 10 && y < 10) return kCorner;
    return x < client().cx / 2 ? kLeft : kRight;
  }

 private:
  // FillRect leaves out the right and bottom edges of its rectangle, so the two halves meet at the
  // boundary column without overlapping.
  static void Fill(HDC dc, const RECT& r, COLORREF colour) {
    const GdiObject<HBRUSH> brush(CreateSolidBrush(colour));
    FillRect(dc, &r, brush.get());
  }
  HWND hwnd_ = nullptr;
  bool shown_ = false;
};

// Samples every third pixel in both directions. A failed ASSERT leaves only this helper, so the
// calling test goes on with its next statement.
void ExpectPixels(NewBitmapOps& image, const std::function<COLORREF(int, int)>& expected) {
  for (int y = 0; y < image.GetHeight(); y += 3)
    for (int x = 0; x < image.GetWidth(); x += 3) ASSERT_EQ(expected(x, y), image.GetPixelColor(x, y)) << x << "," << y;
}

// The image's pixel (0, 0) is compared with the client pixel (fromX, fromY), so a part of the
// window can be checked against the same colour rule as the whole.
void ExpectClientPixels(const QuadWindow& window, NewBitmapOps& image, int fromX, int fromY) {
  ExpectPixels(image, [&](int x, int y) { return window.At(fromX + x, fromY + y); });
}

// The whole window as the system prints it, frame included, read pixel by pixel with
// the client area's offset in it: what a capture of the client area must cut out.
class PrintedWindow {
 public:
  // The members are built in the order of their declaration: selected_ needs both the context and
  // the bitmap, so it must stay last. It is then also destroyed first, while both still exist.
  explicit PrintedWindow(HWND window)
      : offset_(ClientOffset(window)), bitmap_(ScreenBitmap(window)), selected_(dc_.get(), bitmap_.get()) {
    // Flag 0 asks for the whole window and not just its client area, which is why ClientPixel has
    // to add the offset.
    PrintWindow(window, dc_.get(), 0);
  }
  COLORREF ClientPixel(int x, int y) const { return GetPixel(dc_.get(), offset_.x + x, offset_.y + y); }

 private:
  // The distance from the window's outer corner to its client area's corner, both in screen
  // coordinates; (0, 0) for a popup without a frame.
  static POINT ClientOffset(HWND window) {
    RECT outer;
    GetWindowRect(window, &outer);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    return POINT{origin.x - outer.left, origin.y - outer.top};
  }
  static HBITMAP ScreenBitmap(HWND window) {
    RECT outer;
    GetWindowRect(window, &outer);
    // The bitmap is made to match the screen: one compatible with a fresh memory context would be
    // monochrome and lose the colours.
    const WindowDc screen(nullptr);
    return CreateCompatibleBitmap(screen.get(), outer.right - outer.left, outer.bottom - outer.top);
  }
  POINT offset_;
  MemoryDc dc_{nullptr};
  GdiObject<HBITMAP> bitmap_;
  SelectGuard selected_;
};

}  // namespace

TEST(CaptureWindowTest, CutsTheClientAreaOutOfThePrintedWindow) {
  // The popup's client area starts at the window's own corner, so a capture that ignored the
  // offset would still pass there; the overlapped style gives the window a frame.
  for (DWORD style : {static_cast<DWORD>(WS_POPUP), static_cast<DWORD>(WS_OVERLAPPEDWINDOW)}) {
    SCOPED_TRACE(style == WS_POPUP ? "without frame" : "with frame");
    QuadWindow window(style, 120, 90, 160, 110);
    const SIZE client = window.client();
    struct Case {
      Optional<int> x, y, width, height, bitCount;
      int fromX, fromY, w, h, bits;
    };
    // Omitted values and zeros both mean the rest of the client area, at 24 bits. The last case
    // straddles the colour boundary: a 160 x 110 client area gives x 77, width 83 and height 108,
    // with blue starting at the image's column 3.
    const Case cases[] = {
        {{}, {}, {}, {}, {}, 0, 0, client.cx, client.cy, 24},
        {0, 0, 0, 0, 0, 0, 0, client.cx, client.cy, 24},
        {{}, {}, {}, {}, 32, 0, 0, client.cx, client.cy, 32},
        {5, 4, 30, 20, {}, 5, 4, 30, 20, 24},
        {client.cx / 2 - 3, 2, {}, {}, 32, client.cx / 2 - 3, 2, client.cx - (client.cx / 2 - 3), client.cy - 2, 32},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.fromX << "," << c.fromY << " " << c.w << " x " << c.h << " x " << c.bits);
      auto image = NewBitmapOps::Make();
      ASSERT_TRUE(image->CaptureWindow(window.hwnd(), c.x, c.y, c.width, c.height, c.bitCount));
      EXPECT_EQ(c.w, image->GetWidth());
      EXPECT_EQ(c.h, image->GetHeight());
      EXPECT_EQ(c.bits, image->GetBitCount());
      EXPECT_FALSE(image->PixelsDirty());
      // Without a frame the colours follow from the paint rule alone; with one, a separate print
      // of the same window supplies the expected pixels.
      if (style == WS_POPUP) {
        ExpectClientPixels(window, *image, c.fromX, c.fromY);
      } else {
        // Where the system prints the client area inside the frame is its own affair
        // (Wine prints no frame); the capture must cut out what it printed there.
        const PrintedWindow printed(window.hwnd());
        ExpectPixels(*image, [&](int x, int y) { return printed.ClientPixel(c.fromX + x, c.fromY + y); });
      }
    }
  }
}

// Wine's PrintWindow hands the window our device context by its handle, which means
// nothing in another process: only the size can be checked there.
TEST(CaptureWindowTest, AnotherProcesssWindowAtItsClientSize) {
  FixtureProcess fx("single");
  ASSERT_TRUE(fx.ready());
  auto image = NewBitmapOps::Make();
  ASSERT_TRUE(image->CaptureWindow(fx.window("top")));
  EXPECT_EQ(200, image->GetWidth());
  EXPECT_EQ(120, image->GetHeight());
  EXPECT_EQ(24, image->GetBitCount());
  // A row takes 200 * 3 = 600 bytes, already a multiple of four, so the rows have no padding and
  // the total is 72000.
  EXPECT_EQ(200 * 3 * 120, static_cast<int>(image->GetPixelBytes().size()));
}

TEST(CaptureWindowTest, RefusedWindowsLeaveTheObjectEmpty) {
  // This window can be captured, so in the two cases that use it the bit count alone is the reason
  // for the refusal.
  QuadWindow shown(WS_POPUP, 120, 90, 60, 40);
  QuadWindow minimised(WS_OVERLAPPEDWINDOW, 200, 90, 160, 110);
  ShowWindow(minimised.hwnd(), SW_SHOWMINNOACTIVE);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return IsIconic(minimised.hwnd()) != FALSE; }));
  QuadWindow hidden(WS_POPUP, 300, 90, 60, 40);
  ShowWindow(hidden.hwnd(), SW_HIDE);
  FixtureProcess fx("hung");
  ASSERT_TRUE(fx.ready());
  struct Case {
    const char* what;
    HWND window;
    Optional<int> bitCount;
  };
  const Case cases[] = {
      {"minimised", minimised.hwnd(), {}},
      {"hidden", hidden.hwnd(), {}},
      {"no window", nullptr, {}},
      {"a handle that is no window", reinterpret_cast<HWND>(static_cast<INT_PTR>(0x7FFFFFF0)), {}},
      {"bit count 2", shown.hwnd(), 2},
      {"bit count 7", shown.hwnd(), 7},
      {"a window that does not answer", fx.window("hung"), {}},
  };
  for (const Case& c : cases) {
    auto image = NewBitmapOps::Make();
    // The object starts with a 4 x 4 image, so finding it empty afterwards shows that a refused
    // capture also drops what was there before.
    ASSERT_TRUE(image->CreateBlank(4, 4, 32));
    const DWORD start = GetTickCount();
    EXPECT_FALSE(image->CaptureWindow(c.window, {}, {}, {}, {}, c.bitCount)) << c.what;
    // The limit matters for the window that does not answer: the capture has to give up on it in
    // bounded time. The unsigned subtraction stays right even when the tick count wraps around.
    EXPECT_LT(GetTickCount() - start, 2000u) << c.what;
    EXPECT_TRUE(image->PackedDib().empty()) << c.what;
    EXPECT_EQ(nullptr, image->GetBitmapHandle()) << c.what;
  }
}

TEST(CaptureWindowTest, SizesBeyondTheClientAreaAndZeroSizes) {
  QuadWindow window(WS_POPUP, 120, 90, 60, 40);
  auto image = NewBitmapOps::Make();
  // An x beyond the client area's width leaves a negative width: refused.
  EXPECT_FALSE(image->CaptureWindow(window.hwnd(), 70));
  EXPECT_TRUE(image->PackedDib().empty());
  // Right at the edge: nothing left, an image without a section.
  EXPECT_TRUE(image->CaptureWindow(window.hwnd(), {}, 40, {}, {}, 32));
  // With y at 40 the height is 40 - 40 = 0, so the packed image is just its 40-byte header, with
  // neither palette nor pixels.
  EXPECT_EQ(40u, image->PackedDib().size());
  EXPECT_EQ(nullptr, image->GetBitmapHandle());
  // Larger than the client area: what lies outside the printed window stays 0.
  EXPECT_TRUE(image->CaptureWindow(window.hwnd(), {}, {}, 100, 40, 32));
  EXPECT_EQ(100, image->GetWidth());
  // Column 59 is the last one inside the 60-pixel window; column 80 lies beyond it but still
  // within the 100 asked for.
  EXPECT_EQ(kRight, image->GetPixelColor(59, 20));
  EXPECT_EQ(RGB(0, 0, 0), image->GetPixelColor(80, 20));
}

TEST(CaptureWindowTest, ManyCapturesLeaveNoGdiObjectBehind) {
  QuadWindow window(WS_OVERLAPPEDWINDOW, 120, 90, 160, 110);
  // One round covers a default capture, an 8-bit one, a refused one (x 500 is beyond the client
  // area) and one of the screen, so the failing path is counted too.
  auto capture = [&] {
    auto image = NewBitmapOps::Make();
    EXPECT_TRUE(image->CaptureWindow(window.hwnd()));
    EXPECT_TRUE(image->CaptureWindow(window.hwnd(), 3, 3, 20, 20, 8));
    EXPECT_FALSE(image->CaptureWindow(window.hwnd(), 500));
    EXPECT_TRUE(image->CaptureScreen(0, 0, 50, 50));
  };
  // The first round runs before counting, so objects that are made once and then kept do not look
  // like a leak. After that, one object lost in each round would add 50.
  capture();
  const int before = testsupport::CountGdiObjects();
  for (int i = 0; i < 50; ++i) capture();
  EXPECT_EQ(before, testsupport::CountGdiObjects());
}

TEST(CaptureScreenTest, ReadsTheDisplayWhereAWindowShowsKnownColours) {
  QuadWindow window(WS_POPUP, 400, 300, 80, 50);
  // The capture reads the display itself, so the test makes sense only once the window's paint has
  // arrived there.
  ASSERT_TRUE(window.shown());
  auto image = NewBitmapOps::Make();
  ASSERT_TRUE(image->CaptureScreen(400, 300, 80, 50, 32));
  EXPECT_EQ(80, image->GetWidth());
  EXPECT_EQ(50, image->GetHeight());
  ExpectClientPixels(window, *image, 0, 0);
  // The frameless window stands at (400, 300), so the screen point (430, 310) is its client point
  // (30, 10). The 20 columns from there cross the colour boundary at 40.
  ASSERT_TRUE(image->CaptureScreen(430, 310, 20, 10, 24));
  ExpectClientPixels(window, *image, 30, 10);
}

TEST(CaptureScreenTest, DefaultsReachTheDisplaysEdgesAtItsDepth) {
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
  const int w = static_cast<int>(mode.dmPelsWidth);
  const int h = static_cast<int>(mode.dmPelsHeight);
  const int bits = static_cast<int>(mode.dmBitsPerPel);
  struct Case {
    Optional<int> x, y, width, height, bitCount;
    int expectedW, expectedH, expectedBits;
  };
  // Omitted or zero sizes reach to the display's far edges: starting at (w - 10, h - 4) leaves 10
  // x 4. An omitted or zero bit count takes the display's own depth.
  const Case cases[] = {
      {{}, {}, {}, {}, {}, w, h, bits},
      {0, 0, 0, 0, 0, w, h, bits},
      {w - 10, h - 4, {}, {}, 8, 10, 4, 8},
      {100, 200, 30, {}, 1, 30, h - 200, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.expectedW << " x " << c.expectedH << " x " << c.expectedBits);
    auto image = NewBitmapOps::Make();
    ASSERT_TRUE(image->CaptureScreen(c.x, c.y, c.width, c.height, c.bitCount));
    EXPECT_EQ(c.expectedW, image->GetWidth());
    EXPECT_EQ(c.expectedH, image->GetHeight());
    EXPECT_EQ(c.expectedBits, image->GetBitCount());
    EXPECT_EQ(c.expectedW, image->GetBitmapWidth());
  }
  auto image = NewBitmapOps::Make();
  ASSERT_TRUE(image->CreateBlank(2, 2, 32));
  EXPECT_FALSE(image->CaptureScreen({}, {}, {}, {}, 2));
  EXPECT_TRUE(image->PackedDib().empty());
  EXPECT_FALSE(image->CaptureScreen(w + 5));  // nothing left of the display
  EXPECT_FALSE(image->CaptureScreen({}, {}, -1, 5));
  // The width left from this x would be w + 2147483648, which does not fit in 32 bits; the call
  // has to refuse it.
  EXPECT_FALSE(image->CaptureScreen(INT32_MIN));
}

TEST(DrawToWindowTest, PaintsTheImageUnscaledAtTheClientAreasCorner) {
  QuadWindow window(WS_POPUP, 300, 200, 120, 80);
  const WindowDc windowDc(window.hwnd());
  HDC dc = windowDc.get();
  struct Case {
    const char* what;
    int bitCount;
  };
  for (const Case& c : {Case{"32 bits", 32}, Case{"24 bits", 24}, Case{"8 bits", 8}}) {
    SCOPED_TRACE(c.what);
    // The window repaints itself before each case, so the image drawn in the previous round cannot
    // satisfy this round's checks.
    InvalidateRect(window.hwnd(), nullptr, FALSE);
    UpdateWindow(window.hwnd());
    auto image = NewBitmapOps::Make();
    if (c.bitCount == 8) {
      // Index 250 is green in the built-in palette the section was made with.
      ASSERT_TRUE(image->LoadFromBmpBytes(testsupport::MakeBmpFile(20, 12, 8, [](int, int) { return std::uint8_t{250}; })));
    } else {
      // The largest values are 19 * 12 = 228 and 11 * 20 = 220, so each channel fits its byte and
      // every pixel has a colour of its own. Red is in the high byte here, whereas RGB() puts it
      // in the low one.
      const GdiObject<HBITMAP> source(testsupport::MakeColourBitmap(20, 12, [](int x, int y) {
        return static_cast<std::uint32_t>((x * 12) << 16 | (y * 20) << 8 | 0x33);
      }));
      ASSERT_TRUE(image->LoadFromBitmapHandle(source.get(), c.bitCount));
    }
    EXPECT_TRUE(image->DrawToWindow(window.hwnd()));
    // GDI may hold drawing calls back in a batch; flushing completes them before the pixels are
    // read.
    GdiFlush();
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 20; ++x) {
        const COLORREF expected = c.bitCount == 8 ? RGB(0, 255, 0) : RGB(x * 12, y * 20, 0x33);
        ASSERT_EQ(expected, GetPixel(dc, x, y)) << x << "," << y;
      }
    // The first column right of the 20 x 12 image and the first row below it still show the
    // window's paint, so the image was neither stretched nor shifted.
    EXPECT_EQ(window.At(20, 5), GetPixel(dc, 20, 5));
    EXPECT_EQ(window.At(5, 12), GetPixel(dc, 5, 12));
  }

  auto empty = NewBitmapOps::Make();
  EXPECT_FALSE(empty->DrawToWindow(window.hwnd()));
}

TEST(DrawToWindowTest, WindowZeroIsTheScreensCorner) {
  auto image = NewBitmapOps::Make();
  ASSERT_TRUE(image->CreateBlank(6, 6, 32));
  ASSERT_TRUE(image->SetPixelColor(2, 3, RGB(250, 120, 10)));
  EXPECT_TRUE(image->DrawToWindow(nullptr));
  EXPECT_EQ(RGB(250, 120, 10), testsupport::ScreenPixel(2, 3));
  // The neighbouring pixel still has the blank image's black, which shows that the whole image was
  // drawn and not just the pixel that was set.
  EXPECT_EQ(RGB(0, 0, 0), testsupport::ScreenPixel(1, 3));
  // The image was drawn straight onto the screen, where no window owns it; redrawing everything
  // clears it away for the tests that follow.
  RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}
