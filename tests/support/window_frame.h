// How the program's own top-level windows stand on the screen.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

namespace testsupport {

// A visible window of the given outer size, centred on the screen, with a fixed border,
// a system menu and a minimise box but no maximise box, and not topmost.
inline void ExpectCentredFixedFrame(HWND w, int width, int height) {
  RECT rc;
  GetWindowRect(w, &rc);
  EXPECT_EQ(width, rc.right - rc.left);
  EXPECT_EQ(height, rc.bottom - rc.top);
  EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - width) / 2, rc.left);
  EXPECT_EQ((GetSystemMetrics(SM_CYSCREEN) - height) / 2, rc.top);
  const LONG style = GetWindowLongA(w, GWL_STYLE);
  EXPECT_TRUE(style & WS_VISIBLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME) << "fixed border";
  EXPECT_FALSE(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

}  // namespace testsupport
