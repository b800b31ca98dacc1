// Facts about single windows.
#pragma once

#include <windows.h>

#include <cstdint>

namespace tarvik {

// The ID of the thread that created the window, 0 when the handle is not a window.
std::int32_t ThreadIdOfWindow(HWND window);

}  // namespace tarvik
