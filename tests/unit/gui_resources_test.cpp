// The leak counters see the objects a test makes and lets go.
#include <gtest/gtest.h>

#include <windows.h>

#include "support/gui_resources.h"
#include "system/handles.h"

using tarvik::GdiObject;
using tarvik::MemoryDc;
using tarvik::UniqueIcon;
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
  GdiObject<HBRUSH>{CreateSolidBrush(RGB(0, 0, 0))};
  MemoryDc{nullptr};

  const int before = CountGdiObjects();
  EXPECT_GT(before, 0);
  {
    const GdiObject<HBRUSH> brushes[3] = {GdiObject<HBRUSH>(CreateSolidBrush(RGB(1, 2, 3))),
                                          GdiObject<HBRUSH>(CreateSolidBrush(RGB(4, 5, 6))),
                                          GdiObject<HBRUSH>(CreateSolidBrush(RGB(7, 8, 9)))};
    const MemoryDc dc(nullptr);
    EXPECT_EQ(before + 4, CountGdiObjects());
  }
  EXPECT_EQ(before, CountGdiObjects());
}

TEST(GuiResourcesTest, UserCountFollowsMenusIconsAndWindows) {
  // While the thread has a window, it also keeps its input-method window.
  HWND keeper = MakeWindow(nullptr);
  UniqueIcon{CopyIcon(LoadIcon(nullptr, IDI_APPLICATION))};

  const int before = CountUserObjects();
  HMENU menu = CreatePopupMenu();
  EXPECT_EQ(before + 1, CountUserObjects());
  UniqueIcon icon(CopyIcon(LoadIcon(nullptr, IDI_APPLICATION)));
  EXPECT_EQ(before + 2, CountUserObjects());
  HWND window = MakeWindow(nullptr);
  HWND child = MakeWindow(window);
  ASSERT_NE(nullptr, child);
  EXPECT_EQ(before + 4, CountUserObjects());
  DestroyWindow(window);
  icon.reset();
  DestroyMenu(menu);
  EXPECT_EQ(before, CountUserObjects());
  DestroyWindow(keeper);
}
