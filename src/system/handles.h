// Thin owners for kernel handles, device contexts, GDI objects, icons and cursors, so that
// every path out of a routine releases what it opened.
#pragma once

#include <windows.h>

#include <utility>

namespace tarvik {

// Owns one handle, released with Release when the owner goes, is reset or is moved over.
// Both 0 and INVALID_HANDLE_VALUE count as none: failed opens give one or the other, and
// neither may be released.
template <class T, auto Release>
class Owner {
 public:
  Owner() = default;
  explicit Owner(T h) : h_(h) {}
  ~Owner() { reset(); }
  Owner(Owner&& o) noexcept : h_(o.release()) {}
  Owner& operator=(Owner&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;

  T get() const { return h_; }
  bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  explicit operator bool() const { return valid(); }
  T release() { return std::exchange(h_, nullptr); }
  void reset(T h = nullptr) {
    if (valid()) Release(h_);
    h_ = h;
  }

 private:
  T h_ = nullptr;
};

using UniqueHandle = Owner<HANDLE, &CloseHandle>;
// Any GDI object (pen, brush, bitmap, region, font).
template <class T>
using GdiObject = Owner<T, &DeleteObject>;
// An icon from ExtractIcon, SHGetFileInfo or CreateIconFromResourceEx.
using UniqueIcon = Owner<HICON, &DestroyIcon>;
// A cursor made by the program (CreateIconFromResourceEx), not a shared system one.
using UniqueCursor = Owner<HCURSOR, &DestroyCursor>;

// A device context of the program's own making, given back with DeleteDC.
using UniqueDc = Owner<HDC, &DeleteDC>;

// The screen's device context from GetDC with no window, kept beyond one routine.
inline int ReleaseScreenDc(HDC dc) { return ReleaseDC(nullptr, dc); }
using UniqueScreenDc = Owner<HDC, &ReleaseScreenDc>;

// A memory device context from CreateCompatibleDC.
class MemoryDc : public UniqueDc {
 public:
  explicit MemoryDc(HDC compatibleWith) : Owner(CreateCompatibleDC(compatibleWith)) {}
};

// A device context borrowed from a window (or from the screen, for no window) and given
// back with ReleaseDC.
template <HDC(WINAPI* Borrow)(HWND)>
class BorrowedDc {
 public:
  explicit BorrowedDc(HWND window) : window_(window), dc_(Borrow(window)) {}
  ~BorrowedDc() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  BorrowedDc(const BorrowedDc&) = delete;
  BorrowedDc& operator=(const BorrowedDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// The client area's device context.
using WindowDc = BorrowedDc<&GetDC>;
// The whole window's device context, frame included.
using WholeWindowDc = BorrowedDc<&GetWindowDC>;

// Selects an object into a device context and selects the previous one back on exit,
// so that the object can then be deleted.
class SelectGuard {
 public:
  SelectGuard(HDC dc, HGDIOBJ object) : dc_(dc), previous_(object ? SelectObject(dc, object) : nullptr) {}
  ~SelectGuard() {
    if (previous_) SelectObject(dc_, previous_);
  }
  SelectGuard(const SelectGuard&) = delete;
  SelectGuard& operator=(const SelectGuard&) = delete;
  HGDIOBJ previous() const { return previous_; }

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

}  // namespace tarvik
