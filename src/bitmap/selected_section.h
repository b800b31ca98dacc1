// A bitmap selected into a memory device context of its own, owned together.
#pragma once

#include <windows.h>

#include <utility>

#include "system/handles.h"

namespace tarvik {

// The bitmap can be deleted only once it is out of the device context, so the two are
// given back in one order alone: the displaced object selected back, the bitmap deleted,
// then the device context. The displaced object is never deleted: it is the system's.
struct SelectedSection {
  UniqueDc dc;
  GdiObject<HBITMAP> bitmap;
  HGDIOBJ previous = nullptr;
  // The pixel memory of a DIB section of the class's own making; 0 for any other bitmap.
  void* bits = nullptr;

  SelectedSection() = default;
  SelectedSection(const SelectedSection&) = delete;
  SelectedSection& operator=(const SelectedSection&) = delete;
  ~SelectedSection() { Release(); }

  void Swap(SelectedSection& other) {
    std::swap(dc, other.dc);
    std::swap(bitmap, other.bitmap);
    std::swap(previous, other.previous);
    std::swap(bits, other.bits);
  }

  // Takes both over and selects the bitmap into the device context.
  void Hold(HDC memoryDc, HBITMAP section, void* pixels) {
    Release();
    dc.reset(memoryDc);
    bitmap.reset(section);
    previous = SelectObject(memoryDc, section);
    bits = pixels;
  }

  void Release() {
    if (previous) SelectObject(dc.get(), previous);
    bitmap.reset();
    dc.reset();
    // Forgotten at once, so that no later release can hit a handle the system has
    // meanwhile given to someone else.
    previous = nullptr;
    bits = nullptr;
  }
};

}  // namespace tarvik
