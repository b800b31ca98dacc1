// The leak counters see the objects a test makes and lets go.
#include <gtest/gtest.h>

#include <windows.h>

#include "support/gui_resources.h"

using testsupport::CountGdiObjects;
using testsupport::CountUserObjects;

namespace {

HWND MakeWindow(HWND parent) {
  return CreateWindowExA(0, "STATIC", "counted", parent ? WS_CHILD : WS_OVERLAPPED, 0, 0, 10, 10, parent, nullptr,
                         nullptr, nullptr);
}

}  // namespace

TEST(GuiResourcesTest, GdiCountFollowsCreationAndDeletion) {
  // The system makes some objects of its own on first use.
  DeleteObject(CreateSolidBrush(RGB(0, 0, 0)));
  DeleteDC(CreateCompatibleDC(nullptr));

  const int before = CountGdiObjects();
  EXPECT_GT(before, 0);
  HBRUSH brushes[3] = {CreateSolidBrush(RGB(1, 2, 3)), CreateSolidBrush(RGB(4, 5, 6)), CreateSolidBrush(RGB(7, 8, 9))};
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(before + 4, CountGdiObjects());
  for (HBRUSH b : brushes) DeleteObject(b);
  DeleteDC(dc);
  EXPECT_EQ(before, CountGdiObjects());
}

TEST(GuiResourcesTest, UserCountFollowsMenusIconsAndWindows) {
  // While the thread has a window, it also keeps its input-method window.
  HWND keeper = MakeWindow(nullptr);
  DestroyIcon(CopyIcon(LoadIcon(nullptr, IDI_APPLICATION)));

  const int before = CountUserObjects();
  HMENU menu = CreatePopupMenu();
  EXPECT_EQ(before + 1, CountUserObjects());
  HICON icon = CopyIcon(LoadIcon(nullptr, IDI_APPLICATION));
  EXPECT_EQ(before + 2, CountUserObjects());
  HWND window = MakeWindow(nullptr);
  HWND child = MakeWindow(window);
  ASSERT_NE(nullptr, child);
  EXPECT_EQ(before + 4, CountUserObjects());
  DestroyWindow(window);
  DestroyIcon(icon);
  DestroyMenu(menu);
  EXPECT_EQ(before, CountUserObjects());
  DestroyWindow(keeper);
}
