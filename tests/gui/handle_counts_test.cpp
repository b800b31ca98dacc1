// The handle counts that the leak tests rely on must see what they claim to count.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "support/handle_counts.h"
#include "system/handles.h"

using namespace tarvik;
using testsupport::CurrentHandleCounts;
using testsupport::HandleCounts;

namespace {

HWND MakeStatic(DWORD style, HWND parent) {
  return CreateWindowExA(0, "STATIC", "count me", style, 0, 0, 10, 10, parent, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

UniqueIcon MakeIcon() {
  const std::vector<BYTE> andMask(32, 0xFF), xorMask(32, 0);
  return UniqueIcon(CreateIcon(GetModuleHandleA(nullptr), 16, 16, 1, 1, andMask.data(), xorMask.data()));
}

}  // namespace

TEST(HandleCounts, SeeOneMoreObjectOfEachKindAndLoseItAgain) {
  // The system makes objects of its own the first time a window or an icon is made,
  // and a top-level window may bring companions of the system's; a child window and a
  // menu bring none.
  HWND host = MakeStatic(WS_POPUP, nullptr);
  MakeIcon();
  DestroyWindow(MakeStatic(WS_CHILD, host));
  ASSERT_TRUE(host);

  const HandleCounts before = CurrentHandleCounts();
  GdiObject<HBRUSH> brush(CreateSolidBrush(RGB(1, 2, 3)));
  GdiObject<HBITMAP> bitmap(CreateBitmap(4, 4, 1, 32, nullptr));
  const HandleCounts gdi = CurrentHandleCounts();
  EXPECT_EQ(before.gdi + 2, gdi.gdi);
  EXPECT_EQ(before.user, gdi.user);
  EXPECT_EQ(before.kernel, gdi.kernel);

  HMENU menu = CreatePopupMenu();
  HWND child = MakeStatic(WS_CHILD, host);
  UniqueIcon icon = MakeIcon();
  ASSERT_TRUE(menu && child && icon);
  const HandleCounts user = CurrentHandleCounts();
  EXPECT_EQ(gdi.user + 3, user.user);
  EXPECT_EQ(gdi.kernel, user.kernel);

  UniqueHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  const HandleCounts kernel = CurrentHandleCounts();
  EXPECT_EQ(user.kernel + 1, kernel.kernel);

  brush.reset();
  bitmap.reset();
  DestroyMenu(menu);
  DestroyWindow(child);
  icon.reset();
  event.reset();
  const HandleCounts after = CurrentHandleCounts();
  EXPECT_EQ(before.gdi, after.gdi);
  EXPECT_EQ(before.user, after.user);
  EXPECT_EQ(before.kernel, after.kernel);
  DestroyWindow(host);
}
