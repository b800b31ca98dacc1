// Filling the object from an icon, the screen or a window, making its image again at
// another bit count, and copying a rectangle of it into another object.
#include <climits>
#include <utility>

#include "bitmap/new_bitmap_ops.h"
#include "system/handles.h"
#include "system/waits.h"
#include "system/runtime.h"

namespace tarvik {

namespace {

constexpr int kIconSide = 32;
constexpr int kIconBitCount = 32;
constexpr int kWindowBitCount = 24;

// A size worked out from a display's or a window's edge, or a sum of sizes: only a
// non-negative 32-bit value can be made into an image.
bool FitsAsSize(std::int64_t value) { return value >= 0 && value <= INT32_MAX; }

// A rectangle of a source at (x, y), 0 when omitted, whose width and height reach the
// source's right and bottom edges when omitted or 0.
struct SourceArea {
  int left;
  int top;
  std::int64_t width;
  std::int64_t height;

  bool Fits() const { return FitsAsSize(width) && FitsAsSize(height); }
};

SourceArea AreaReaching(Optional<int> x, Optional<int> y, Optional<int> width, Optional<int> height,
                        std::int64_t right, std::int64_t bottom) {
  SourceArea area{x.value_or(0), y.value_or(0), width.value_or(0), height.value_or(0)};
  if (area.width == 0) area.width = right - area.left;
  if (area.height == 0) area.height = bottom - area.top;
  return area;
}

}  // namespace

bool NewBitmapOps::LoadFromIcon(HICON icon, Optional<int> width, Optional<int> height, Optional<int> bitCount) {
  const int w = width.value_or(kIconSide);
  const int h = height.value_or(kIconSide);
  const RECT all{0, 0, w, h};
  {
    // Declared so that the device context goes first, then the bitmap and the brush.
    GdiObject<HBRUSH> white(CreateSolidBrush(RGB(255, 255, 255)));
    GdiObject<HBITMAP> canvas(CreateCompatibleBitmap(screenDc_.get(), w, h));
    MemoryDc dc(screenDc_.get());
    SelectObject(dc.get(), canvas.get());
    FillRect(dc.get(), &all, white.get());
    DrawIconEx(dc.get(), 0, 0, icon, w, h, 0, nullptr, DI_NORMAL);
    CaptureFromDc(dc.get(), all, bitCount.value_or(kIconBitCount));
  }
  return section_.bitmap.get() != nullptr;
}

bool NewBitmapOps::CaptureScreen(Optional<int> x, Optional<int> y, Optional<int> width, Optional<int> height,
                                 Optional<int> bitCount) {
  Clear();
  DEVMODEA mode;
  ZeroMemory(&mode, sizeof mode);
  mode.dmSize = sizeof mode;
  EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
  int bits = bitCount.value_or(0);
  if (bits == 0) bits = static_cast<int>(mode.dmBitsPerPel);
  if (!IsSupportedBitCount(bits)) return false;
  const SourceArea area = AreaReaching(x, y, width, height, mode.dmPelsWidth, mode.dmPelsHeight);
  if (!area.Fits()) return false;
  return ImageFrom(screenDc_.get(), area.left, area.top, static_cast<std::int32_t>(area.width),
                   static_cast<std::int32_t>(area.height), bits, screenDc_.get());
}

bool NewBitmapOps::CaptureWindow(HWND window, Optional<int> x, Optional<int> y, Optional<int> width,
                                 Optional<int> height, Optional<int> bitCount) {
  Clear();
  if (IsIconic(window) || !IsWindowVisible(window)) return false;
  int bits = bitCount.value_or(0);
  if (bits == 0) bits = kWindowBitCount;
  if (!IsSupportedBitCount(bits)) return false;
  if (!WindowAnswers(window)) return false;

  RECT outer{};
  GetWindowRect(window, &outer);
  GdiObject<HBITMAP> printed(CreateCompatibleBitmap(screenDc_.get(), outer.right - outer.left, outer.bottom - outer.top));
  MemoryDc dc(screenDc_.get());
  // Declared after the bitmap, so that it is selected out again before it is deleted.
  SelectGuard selected(dc.get(), printed.get());
  if (!PrintWindow(window, dc.get(), 0)) return false;

  RECT client{};
  GetClientRect(window, &client);
  const SourceArea area = AreaReaching(x, y, width, height, client.right, client.bottom);
  if (!area.Fits()) return false;
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  return ImageFrom(dc.get(), origin.x - outer.left + area.left, origin.y - outer.top + area.top,
                   static_cast<std::int32_t>(area.width), static_cast<std::int32_t>(area.height), bits,
                   screenDc_.get());
}

bool NewBitmapOps::ChangeBitDepth(int bitCount) {
  BITMAP description{};
  if (!GetObjectA(section_.bitmap.get(), sizeof description, &description)) return false;
  // Checked before anything is let go, so that a refusal leaves the image whole.
  if (!IsSupportedBitCount(bitCount)) return false;

  // The old image is drawn from into the new one, then released as it goes out of scope.
  SelectedSection old;
  old.Swap(section_);
  ByteSet oldPacked = std::move(packedDib_);
  packedDib_ = ByteSet();
  if (!ImageFrom(old.dc.get(), 0, 0, description.bmWidth, description.bmHeight, bitCount, screenDc_.get())) {
    section_.Swap(old);
    packedDib_ = std::move(oldPacked);
    return false;
  }
  return true;
}

bool NewBitmapOps::CopyRectTo(NewBitmapOps& target, Optional<int> x, Optional<int> y, Optional<int> width,
                              Optional<int> height, Optional<int> targetX, Optional<int> targetY) {
  BITMAP description{};
  if (!GetObjectA(section_.bitmap.get(), sizeof description, &description)) return false;
  const std::int64_t w = width.value_or(description.bmWidth);
  const std::int64_t h = height.value_or(description.bmHeight);
  const std::int64_t toX = targetX.value_or(0);
  const std::int64_t toY = targetY.value_or(0);
  if (w < 0 || h < 0 || toX < 0 || toY < 0 || !FitsAsSize(w + toX) || !FitsAsSize(h + toY)) return false;
  if (!target.CreateBlank(static_cast<std::int32_t>(w + toX), static_cast<std::int32_t>(h + toY),
                          description.bmBitsPixel)) {
    return false;
  }
  // Read after the target was rebuilt: when the target is this object, the source is
  // the new blank image.
  BitBlt(target.GetMemoryDc(), static_cast<int>(toX), static_cast<int>(toY), static_cast<int>(w),
         static_cast<int>(h), section_.dc.get(), x.value_or(0), y.value_or(0), SRCCOPY);
  GdiFlush();
  target.SyncPixels();
  return true;
}

}  // namespace tarvik
