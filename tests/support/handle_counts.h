// How many GDI objects, USER objects and kernel handles this process holds, so that a
// test can show that a routine run many times leaves them where they were.
//
// On Windows the counts are GetGuiResources and GetProcessHandleCount. Under Wine
// GetGuiResources always gives 0, so there they are counted from what the process can
// see of its own handle tables:
// - GDI: Wine gives a GDI handle by its table index in the low word and accepts a high
//   word of 0 for any generation, so GetObjectType over every low word finds every live
//   object of this process (stock objects included; they never change).
// - USER: the windows of this process (every top-level window, message-only window and
//   their descendants, by enumeration), plus menus and icons/cursors found the same way
//   as GDI objects (IsMenu and GetIconInfo over every USER handle index).
// - kernel: GetProcessHandleCount when it answers (Wine 8 gives 0), else every handle
//   value up to 0x10000 that GetHandleInformation accepts.
// A test that relies on these counts should first check that they see an object made
// for the purpose (see HandleCounts tests).
#pragma once

#include <windows.h>


namespace testsupport {

struct HandleCounts {
  long gdi = 0;
  long user = 0;
  long kernel = 0;
};

inline bool RunningUnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

namespace detail {

struct WindowCounter {
  DWORD processId;
  long count;
};

inline void CountWindowTree(HWND window, WindowCounter& counter) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != counter.processId) return;
  ++counter.count;
  // Direct children only: each child counts its own children in turn.
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    CountWindowTree(child, counter);
}

inline BOOL CALLBACK CountOwnWindow(HWND window, LPARAM counter) {
  CountWindowTree(window, *reinterpret_cast<WindowCounter*>(counter));
  return TRUE;
}

inline long WineGdiObjects() {
  long count = 0;
  for (UINT_PTR low = 1; low <= 0xFFFF; ++low)
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(low)) != 0) ++count;
  return count;
}

inline long WineUserObjects() {
  WindowCounter windows{GetCurrentProcessId(), 0};
  EnumWindows(CountOwnWindow, reinterpret_cast<LPARAM>(&windows));
  for (HWND w = FindWindowExA(HWND_MESSAGE, nullptr, nullptr, nullptr); w;
       w = FindWindowExA(HWND_MESSAGE, w, nullptr, nullptr))
    CountWindowTree(w, windows);
  long others = 0;
  for (UINT_PTR low = 0x20; low <= 0xFFEF; low += 2) {
    if (IsMenu(reinterpret_cast<HMENU>(low))) {
      ++others;
      continue;
    }
    ICONINFO info{};
    if (GetIconInfo(reinterpret_cast<HICON>(low), &info)) {
      ++others;
      if (info.hbmMask) DeleteObject(info.hbmMask);
      if (info.hbmColor) DeleteObject(info.hbmColor);
    }
  }
  return windows.count + others;
}

inline long ProbedKernelHandles() {
  long count = 0;
  for (UINT_PTR value = 4; value <= 0x10000; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}

}  // namespace detail

inline HandleCounts CurrentHandleCounts() {
  HandleCounts counts;
  DWORD kernel = 0;
  const bool kernelCounted = GetProcessHandleCount(GetCurrentProcess(), &kernel) && kernel > 0;
  if (RunningUnderWine()) {
    // USER first: reading icons makes (and deletes) GDI bitmaps.
    counts.user = detail::WineUserObjects();
    counts.gdi = detail::WineGdiObjects();
    counts.kernel = kernelCounted ? static_cast<long>(kernel) : detail::ProbedKernelHandles();
  } else {
    counts.gdi = static_cast<long>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
    counts.user = static_cast<long>(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS));
    counts.kernel = static_cast<long>(kernel);
  }
  return counts;
}

}  // namespace testsupport
