// Stand-in until the window queries of the inspector land.
#include "inspector/window_queries.h"

namespace tarvik {

std::int32_t ThreadIdOfWindow(HWND window) {
  DWORD scratch = 0;
  return static_cast<std::int32_t>(GetWindowThreadProcessId(window, &scratch));
}

}  // namespace tarvik
