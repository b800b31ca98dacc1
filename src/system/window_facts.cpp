/*
 * Asks GetWindowThreadProcessId for a window's process or thread; the process id starts at 0, so a
 * failed call yields 0.
 */
#include "system/window_facts.h"

namespace tarvik {

std::int32_t ProcessIdOfWindow(HWND window) {
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  return static_cast<std::int32_t>(processId);
}

std::int32_t ThreadIdOfWindow(HWND window) {
  DWORD unused = 0;
  return static_cast<std::int32_t>(GetWindowThreadProcessId(window, &unused));
}

}  // namespace tarvik
