// Filling the object from an icon, the screen or a window, making its image again at
// another bit count, and copying a rectangle of it into another object.
#include <climits>
#include <utility>

#include "bitmap/new_bitmap_ops.h"
#include "system/handles.h"
#include "system/runtime.h"

namespace tarvik {

namespace {

constexpr int kIconSide = 32;
constexpr int kIconBitCount = 32;
constexpr int kWindowBitCount = 24;

// A size worked out from a display's or a window's edge, or a sum of sizes: only a
// non-negative 32-bit value can be made into an image.
bool FitsAsSize(std::int64_t value) { return value >= 0 && value <= INT32_MAX; }

}  // namespace

bool NewBitmapOps::LoadFromIcon(HICON icon, Optional<int> width, Optional<int> height, Optional<int> bitCount) {
  const int w = width.value_or(kIconSide);
  const int h = height.value_or(kIconSide);
  const RECT all{0, 0, w, h};
  {
    // Declared so that the device context goes first, then the bitmap and the brush.
    GdiObject<HBRUSH> white(CreateSolidBrush(RGB(255, 255, 255)));
    GdiObject<HBITMAP> canvas(CreateCompatibleBitmap(screenDc_, w, h));
    MemoryDc dc(screenDc_);
    SelectObject(dc.get(), canvas.get());
    FillRect(dc.get(), &all, white.get());
    DrawIconEx(dc.get(), 0, 0, icon, w, h, 0, nullptr, DI_NORMAL);
    CaptureFromDc(dc.get(), all, bitCount.value_or(kIconBitCount));
  }
  return dibSection_ != nullptr;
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
  const int left = x.value_or(0);
  const int top = y.value_or(0);
  std::int64_t w = width.value_or(0);
  std::int64_t h = height.value_or(0);
  if (w == 0) w = static_cast<std::int64_t>(mode.dmPelsWidth) - left;
  if (h == 0) h = static_cast<std::int64_t>(mode.dmPelsHeight) - top;
  if (!FitsAsSize(w) || !FitsAsSize(h)) return false;
  if (!MakeImage(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), bits)) return false;
  BitBlt(memoryDc_, 0, 0, static_cast<int>(w), static_cast<int>(h), screenDc_, left, top, SRCCOPY);
  FinishImage();
  return true;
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
  GdiObject<HBITMAP> printed(CreateCompatibleBitmap(screenDc_, outer.right - outer.left, outer.bottom - outer.top));
  MemoryDc dc(screenDc_);
  // Declared after the bitmap, so that it is selected out again before it is deleted.
  SelectGuard selected(dc.get(), printed.get());
  if (!PrintWindow(window, dc.get(), 0)) return false;

  RECT client{};
  GetClientRect(window, &client);
  const int left = x.value_or(0);
  const int top = y.value_or(0);
  std::int64_t w = width.value_or(0);
  std::int64_t h = height.value_or(0);
  if (w == 0) w = static_cast<std::int64_t>(client.right) - left;
  if (h == 0) h = static_cast<std::int64_t>(client.bottom) - top;
  if (!FitsAsSize(w) || !FitsAsSize(h)) return false;
  POINT origin{0, 0};
  ClientToScreen(window, &origin);

  if (!MakeImage(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), bits)) return false;
  BitBlt(memoryDc_, 0, 0, static_cast<int>(w), static_cast<int>(h), dc.get(), origin.x - outer.left + left,
         origin.y - outer.top + top, SRCCOPY);
  FinishImage();
  return true;
}

bool NewBitmapOps::ChangeBitDepth(int bitCount) {
  BITMAP description{};
  if (!GetObjectA(dibSection_, sizeof description, &description)) return false;
  // Checked before anything is let go, so that a refusal leaves the image whole.
  if (!IsSupportedBitCount(bitCount)) return false;

  const HDC oldDc = std::exchange(memoryDc_, nullptr);
  const HBITMAP oldSection = std::exchange(dibSection_, nullptr);
  const HGDIOBJ oldPrevious = std::exchange(previousObject_, nullptr);
  void* const oldBits = std::exchange(dibBits_, nullptr);
  ByteSet oldPacked = std::move(packedDib_);
  packedDib_ = ByteSet();
  if (!MakeImage(description.bmWidth, description.bmHeight, bitCount)) {
    memoryDc_ = oldDc;
    dibSection_ = oldSection;
    previousObject_ = oldPrevious;
    dibBits_ = oldBits;
    packedDib_ = std::move(oldPacked);
    return false;
  }
  BitBlt(memoryDc_, 0, 0, description.bmWidth, description.bmHeight, oldDc, 0, 0, SRCCOPY);
  FinishImage();
  SelectObject(oldDc, oldPrevious);
  DeleteObject(oldSection);
  DeleteDC(oldDc);
  return true;
}

bool NewBitmapOps::CopyRectTo(NewBitmapOps& target, Optional<int> x, Optional<int> y, Optional<int> width,
                              Optional<int> height, Optional<int> targetX, Optional<int> targetY) {
  BITMAP description{};
  if (!GetObjectA(dibSection_, sizeof description, &description)) return false;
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
         static_cast<int>(h), memoryDc_, x.value_or(0), y.value_or(0), SRCCOPY);
  GdiFlush();
  target.SyncPixels();
  return true;
}

}  // namespace tarvik
