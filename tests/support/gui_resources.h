// Counts of this process's GDI and USER objects, for tests that look for leaks.
//
// On Windows GetGuiResources gives both counts. Under Wine it always answers 0, so the
// objects are then counted where the system keeps them:
// - GDI: every 16-bit slot of the process's GDI handle table is asked for its object
//   type (GetObjectType). Wine takes a handle's low word alone as naming its slot.
// - USER: the windows of this process (top-level, message-only and all their
//   descendants, found by enumeration), plus every slot of the USER handle table that
//   holds a menu (IsMenu) or an icon or cursor (drawn into a scratch device context with
//   DrawIconEx, which fails for anything else). Both tests see only this process's
//   menus and icons.
// Whichever way is used, a test compares two counts taken the same way. The system
// makes some objects of its own the first time a kind of work is done (the screen's
// device contexts, an input-method window), so the first count is best taken after one
// round of the work under test.
#pragma once

#include <windows.h>

#include "system/handles.h"

namespace testsupport {

namespace gui_resources_detail {

// The range of handle values that name a slot of the USER handle table.
constexpr unsigned kFirstUserHandle = 0x0020;
constexpr unsigned kLastUserHandle = 0xFFEF;

struct WindowTally {
  DWORD process;
  int count;
};

inline BOOL CALLBACK CountChild(HWND window, LPARAM tally) {
  ++reinterpret_cast<WindowTally*>(tally)->count;
  return TRUE;
}

inline void CountWithDescendants(HWND window, WindowTally& tally) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != tally.process) return;
  ++tally.count;
  // Descendants of a window belong to its process.
  EnumChildWindows(window, CountChild, reinterpret_cast<LPARAM>(&tally));
}

inline BOOL CALLBACK CountTopLevel(HWND window, LPARAM tally) {
  CountWithDescendants(window, *reinterpret_cast<WindowTally*>(tally));
  return TRUE;
}

inline int CountOwnWindows() {
  WindowTally tally{GetCurrentProcessId(), 0};
  EnumWindows(CountTopLevel, reinterpret_cast<LPARAM>(&tally));
  HWND messageOnly = nullptr;
  while ((messageOnly = FindWindowExA(HWND_MESSAGE, messageOnly, nullptr, nullptr)) != nullptr) {
    CountWithDescendants(messageOnly, tally);
  }
  return tally.count;
}

inline int CountMenusAndIcons() {
  const tarvik::MemoryDc scratch(nullptr);
  int count = 0;
  for (unsigned value = kFirstUserHandle; value <= kLastUserHandle; value += 2) {
    void* handle = reinterpret_cast<void*>(static_cast<UINT_PTR>(value));
    if (IsMenu(static_cast<HMENU>(handle)) ||
        DrawIconEx(scratch.get(), 0, 0, static_cast<HICON>(handle), 1, 1, 0, nullptr, DI_NORMAL)) {
      ++count;
    }
  }
  return count;
}

}  // namespace gui_resources_detail

inline int CountGdiObjects() {
  if (DWORD n = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)) return static_cast<int>(n);
  int count = 0;
  for (unsigned value = 0; value <= 0xFFFF; ++value) {
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(static_cast<UINT_PTR>(value)))) ++count;
  }
  return count;
}

inline int CountUserObjects() {
  if (DWORD n = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS)) return static_cast<int>(n);
  return gui_resources_detail::CountOwnWindows() + gui_resources_detail::CountMenusAndIcons();
}

}  // namespace testsupport
