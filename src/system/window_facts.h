// Facts about one window of any process that every part of the program reads: its
// handle as the lists hold it, its process and its thread.
#pragma once

#include <windows.h>

#include <cstdint>

namespace tarvik {

// Handles travel as 32-bit integers in lists, records and edit boxes.
inline HWND ToHwnd(std::int32_t handle) {
  return reinterpret_cast<HWND>(static_cast<INT_PTR>(handle));
}
inline std::int32_t FromHwnd(HWND window) {
  return static_cast<std::int32_t>(reinterpret_cast<INT_PTR>(window));
}

// 0 when the handle is not a window.
std::int32_t ProcessIdOfWindow(HWND window);
// The thread that created the window, 0 when the handle is not a window.
std::int32_t ThreadIdOfWindow(HWND window);

}  // namespace tarvik
