// The transparency window's slider, handled as the user handles it.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include "inspector/viewer_windows.h"
#include "support/gui_driver.h"
#include "system/runtime.h"

namespace testsupport {

inline HWND Slider() { return tarvik::ControlHandle(tarvik::transparencywin::Slider); }
inline int SliderPosition() { return static_cast<int>(SendMessageA(Slider(), TBM_GETPOS, 0, 0)); }

// The keyboard focus on the open transparency window's slider, as the user gives it:
// the window to the front, then Tab.
inline void FocusSlider() {
  ASSERT_TRUE(BringToFront(tarvik::WindowHandle(tarvik::WindowId::Transparency)));
  if (GetFocus() != Slider()) PressKey(VK_TAB);
  ASSERT_TRUE(PumpUntil([] { return GetFocus() == Slider(); }));
}

}  // namespace testsupport
