// The transparency window: opened from the handle menu for the selected row, its slider
// sets that row's window (of another process) layered with the slider's opacity.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "inspector/globals.h"
#include "inspector/main_window.h"
#include "inspector/viewer_windows.h"
#include "support/fixture_client.h"
#include "support/gui_driver.h"
#include "support/handle_menu_driver.h"
#include "support/main_window_session.h"
#include "support/transparency_slider.h"
#include "support/window_frame.h"
#include "system/waits.h"

using namespace tarvik;
using testsupport::BringToFront;
using testsupport::CursorAt;
using testsupport::FixtureProcess;
using testsupport::FocusSlider;
using testsupport::HandleText;
using testsupport::PressKey;
using testsupport::PumpUntil;
using testsupport::Slider;
using testsupport::SliderPosition;

namespace {

struct Layered {
  bool layered = false;  // the window has layered attributes to read
  BYTE alpha = 0;
  COLORREF key = 0;
  DWORD flags = 0;
};

Layered LayeredOf(HWND window) {
  Layered l;
  l.layered = GetLayeredWindowAttributes(window, &l.key, &l.alpha, &l.flags) != FALSE;
  return l;
}

LONG ExStyle(HWND window) { return GetWindowLongA(window, GWL_EXSTYLE); }

constexpr LONG kOwnStyles = WS_EX_TOOLWINDOW | WS_EX_CLIENTEDGE | WS_EX_ACCEPTFILES;

// Picks "窗口透明" from the handle menu of a row of the list (of no row when negative)
// as the user does, and waits until its handler has run.
void ChooseTransparencyItem(int row) {
  const POINT at = row < 0 ? testsupport::EmptyListPoint() : testsupport::RowPoint(row);
  ASSERT_TRUE(testsupport::RightClickAndChoose(at, "窗口透明"));
}

// Everything a slider move set off has ended, the calls on the window's thread too.
bool SliderMoveOver() {
  return PumpUntil([] { return UnfinishedBoundedCalls() == 0; });
}

class TransparencyWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = std::make_unique<testsupport::MainWindowSession>();
    ASSERT_TRUE(session_->opened());
    fixture_ = std::make_unique<FixtureProcess>("layered");
    ASSERT_TRUE(fixture_->ready());
    styled_ = fixture_->window("styled");
    owner_ = fixture_->window("owner");
    // The pop-up first, then its owner as its parent row.
    SetControlText(mainwin::HandleEdit, HandleText(styled_));
    ASSERT_GE(session_->rows(), 2);
    ASSERT_EQ(HandleText(owner_), session_->cell(1, 1));
    ASSERT_TRUE(BringToFront(session_->window()));
  }
  void TearDown() override {
    UnloadWindow(WindowId::Transparency);
    session_.reset();
    fixture_.reset();
  }

  std::unique_ptr<testsupport::MainWindowSession> session_;
  std::unique_ptr<FixtureProcess> fixture_;
  HWND styled_ = nullptr;
  HWND owner_ = nullptr;
};

}  // namespace

TEST_F(TransparencyWindowTest, OpensFromTheMenuOnlyWithARowSelectedAndOnlyOnce) {
  ChooseTransparencyItem(-1);
  EXPECT_FALSE(IsWindowOpen(WindowId::Transparency)) << "no row selected: nothing happens";

  ChooseTransparencyItem(0);
  ASSERT_TRUE(IsWindowOpen(WindowId::Transparency));
  HWND w = WindowHandle(WindowId::Transparency);
  EXPECT_EQ(" 窗口透明", testsupport::TextOf(w));
  testsupport::ExpectCentredFixedFrame(w, 645, 100);
  EXPECT_TRUE(ExStyle(w) & WS_EX_APPWINDOW);

  // The slider, as stored.
  HWND slider = Slider();
  EXPECT_EQ(TRACKBAR_CLASSA, testsupport::ClassOf(slider));
  EXPECT_EQ(w, GetParent(slider));
  RECT rc;
  GetWindowRect(slider, &rc);
  MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&rc), 2);
  EXPECT_EQ(20, rc.left);
  EXPECT_EQ(20, rc.top);
  EXPECT_EQ(600, rc.right - rc.left);
  EXPECT_EQ(30, rc.bottom - rc.top);
  EXPECT_TRUE(GetWindowLongA(slider, GWL_STYLE) & WS_TABSTOP);
  EXPECT_FALSE(GetWindowLongA(slider, GWL_STYLE) & TBS_VERT);
  EXPECT_EQ(50, SendMessageA(slider, TBM_GETRANGEMIN, 0, 0));
  EXPECT_EQ(250, SendMessageA(slider, TBM_GETRANGEMAX, 0, 0));
  EXPECT_EQ(250, SliderPosition());
  EXPECT_EQ(5, SendMessageA(slider, TBM_GETPAGESIZE, 0, 0));
  EXPECT_EQ(1, SendMessageA(slider, TBM_GETLINESIZE, 0, 0));
  // A mark at 50, 55, ..., 250.
  EXPECT_EQ(41, SendMessageA(slider, TBM_GETNUMTICS, 0, 0));
  EXPECT_EQ(55, SendMessageA(slider, TBM_GETTIC, 0, 0));

  // Opening it changed no window.
  EXPECT_FALSE(LayeredOf(styled_).layered);
  EXPECT_EQ(kOwnStyles, ExStyle(styled_) & (kOwnStyles | WS_EX_LAYERED));

  // Chosen again: the same window comes forward, its slider where the user left it;
  // from the taskbar's minimised state it is restored.
  FocusSlider();
  PressKey(VK_LEFT);
  ASSERT_TRUE(PumpUntil([] { return SliderPosition() == 249; }));
  ShowWindow(w, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(w));
  ChooseTransparencyItem(0);
  EXPECT_EQ(w, WindowHandle(WindowId::Transparency));
  EXPECT_TRUE(PumpUntil([w] { return !IsIconic(w); }));
  ASSERT_TRUE(BringToFront(session_->window()));
  ChooseTransparencyItem(0);
  EXPECT_EQ(w, WindowHandle(WindowId::Transparency));
  EXPECT_TRUE(PumpUntil([w] { return GetForegroundWindow() == w; }));
  EXPECT_EQ(249, SliderPosition());
  int frames = 0;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM l) WINAPI -> BOOL {
        if (testsupport::TextOf(h) == " 窗口透明") ++*reinterpret_cast<int*>(l);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&frames));
  EXPECT_EQ(1, frames);

  // Esc closes it; opened anew, the slider starts at 250 again.
  FocusSlider();
  PressKey(VK_ESCAPE);
  ASSERT_TRUE(PumpUntil([] { return !IsWindowOpen(WindowId::Transparency); }));
  ChooseTransparencyItem(0);
  ASSERT_TRUE(IsWindowOpen(WindowId::Transparency));
  EXPECT_EQ(250, SliderPosition());
}

TEST_F(TransparencyWindowTest, EveryMoveOfTheSliderSetsTheSelectedWindowsOpacity) {
  ChooseTransparencyItem(0);
  ASSERT_TRUE(IsWindowOpen(WindowId::Transparency));
  FocusSlider();
  // Arrows step by 1, page keys by 5; the ends are 50 and 250, never 0 or 255.
  const struct {
    WORD key;
    int position;
  } moves[] = {{VK_LEFT, 249},  {VK_NEXT, 250}, {VK_PRIOR, 245}, {VK_RIGHT, 246}, {VK_HOME, 50},
               {VK_LEFT, 50},   {VK_UP, 50},    {VK_END, 250},   {VK_RIGHT, 250}, {VK_PRIOR, 245}};
  for (const auto& m : moves) {
    SCOPED_TRACE(m.position);
    PressKey(m.key);
    EXPECT_TRUE(PumpUntil([&] {
      const Layered l = LayeredOf(styled_);
      return SliderPosition() == m.position && l.layered && l.alpha == m.position;
    })) << "slider at " << SliderPosition() << ", alpha " << int(LayeredOf(styled_).alpha);
    const Layered l = LayeredOf(styled_);
    EXPECT_EQ(static_cast<DWORD>(LWA_ALPHA), l.flags);
    EXPECT_EQ(0u, l.key);
  }
  // The window keeps its own extended styles and takes no click-through style.
  EXPECT_EQ(kOwnStyles | WS_EX_LAYERED, ExStyle(styled_) & (kOwnStyles | WS_EX_LAYERED | WS_EX_TRANSPARENT));

  // Dragging the thumb past either end stops at the end.
  RECT thumb{};
  SendMessageA(Slider(), TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  MapWindowPoints(Slider(), nullptr, reinterpret_cast<POINT*>(&thumb), 2);
  RECT track{};
  GetWindowRect(Slider(), &track);
  const int y = (thumb.top + thumb.bottom) / 2;
  const POINT grip{(thumb.left + thumb.right) / 2, y};
  testsupport::MoveMouseTo(grip.x, grip.y);
  ASSERT_TRUE(PumpUntil([&] { return CursorAt(grip) && WindowFromPoint(grip) == Slider(); }));
  testsupport::MouseButton(MOUSEEVENTF_LEFTDOWN);
  ASSERT_TRUE(PumpUntil([] { return GetCapture() == Slider(); }));
  for (int x = grip.x; x > track.left - 60; x -= 40) {
    testsupport::MoveMouseTo(x, y);
    EXPECT_TRUE(PumpUntil([&] { return CursorAt({x, y}); }));
  }
  testsupport::MoveMouseTo(track.left - 60, y);
  EXPECT_TRUE(PumpUntil([&] { return SliderPosition() == 50 && LayeredOf(styled_).alpha == 50; }));
  testsupport::MoveMouseTo(track.right + 60, y);
  EXPECT_TRUE(PumpUntil([&] { return SliderPosition() == 250 && LayeredOf(styled_).alpha == 250; }));
  testsupport::MouseButton(MOUSEEVENTF_LEFTUP);
  EXPECT_TRUE(PumpUntil([] { return GetCapture() != Slider(); })) << "the drag has ended";
  EXPECT_EQ(250, LayeredOf(styled_).alpha);
}

TEST_F(TransparencyWindowTest, TheRowSelectedAtTheMoveIsTheOneThatChanges) {
  ChooseTransparencyItem(0);
  ASSERT_TRUE(IsWindowOpen(WindowId::Transparency));
  FocusSlider();
  PressKey(VK_LEFT);
  ASSERT_TRUE(PumpUntil([&] { return LayeredOf(styled_).alpha == 249; }));
  EXPECT_FALSE(LayeredOf(owner_).layered);

  // The user clicks the owner's row in the list while the slider's window stays open.
  ASSERT_TRUE(testsupport::LeftClickAt(testsupport::RowPoint(1)));
  ASSERT_EQ(1, ListViewSelectedIndex(mainwin::WindowList));
  FocusSlider();
  PressKey(VK_PRIOR);
  ASSERT_TRUE(PumpUntil([&] { return LayeredOf(owner_).alpha == 244; }));
  EXPECT_EQ(249, LayeredOf(styled_).alpha);

  // No row selected: the slider moves, no window changes.
  ListViewSelectRow(mainwin::WindowList, -1);
  PressKey(VK_HOME);
  ASSERT_TRUE(PumpUntil([] { return SliderPosition() == 50; }));
  ASSERT_TRUE(SliderMoveOver());
  EXPECT_EQ(244, LayeredOf(owner_).alpha);
  EXPECT_EQ(249, LayeredOf(styled_).alpha);

  // Nor once the main window, and with it the list, has gone while this one stays.
  // Reaching for the closed window's list would be a fatal error: its box is closed at
  // once, so that the process ends at once rather than waiting for a hand.
  const UINT_PTR dismiss = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) WINAPI {
    if (HWND box = FindWindowA("#32770", "错误")) EndDialog(box, IDOK);
  });
  ListViewSelectRow(mainwin::WindowList, 0);
  UnloadWindow(WindowId::Main);
  ASSERT_TRUE(IsWindowOpen(WindowId::Transparency));
  FocusSlider();
  PressKey(VK_END);
  ASSERT_TRUE(PumpUntil([] { return SliderPosition() == 250; }));
  ASSERT_TRUE(SliderMoveOver());
  EXPECT_EQ(244, LayeredOf(owner_).alpha);
  EXPECT_EQ(249, LayeredOf(styled_).alpha);
  KillTimer(nullptr, dismiss);
}

TEST_F(TransparencyWindowTest, SetWindowAlphaFlagsAndStyles) {
  const COLORREF key = RGB(1, 2, 3);
  const struct {
    int alpha;
    Optional<COLORREF> key;
    Optional<bool> clickThrough;
    BYTE alphaRead;
    DWORD flags;
    bool transparent;
  } cases[] = {
      {200, {}, {}, 200, LWA_ALPHA, false},
      {0x1C8, {}, {}, 0xC8, LWA_ALPHA, false},  // only the lowest byte counts
      {0, key, {}, 0, LWA_COLORKEY, false},
      {0x100, key, false, 0, LWA_COLORKEY, false},
      {128, key, {}, 128, LWA_COLORKEY | LWA_ALPHA, false},
      {128, COLORREF{0}, true, 128, LWA_ALPHA, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alpha);
    SetWindowAlpha(owner_, c.alpha, c.key, c.clickThrough);
    const Layered l = LayeredOf(owner_);
    ASSERT_TRUE(l.layered);
    EXPECT_EQ(c.alphaRead, l.alpha);
    EXPECT_EQ(c.flags, l.flags);
    if (c.flags & LWA_COLORKEY) {
      EXPECT_EQ(key, l.key);
    }
    EXPECT_TRUE(ExStyle(owner_) & WS_EX_LAYERED);
    EXPECT_EQ(c.transparent, (ExStyle(owner_) & WS_EX_TRANSPARENT) != 0);
    // Back to a plain window for the next case.
    SetWindowLongA(owner_, GWL_EXSTYLE, ExStyle(owner_) & ~(WS_EX_LAYERED | WS_EX_TRANSPARENT));
  }
  // A handle that names no window: nothing happens, nothing fails loudly.
  SetWindowAlpha(nullptr, 100);
  HWND gone = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  SetWindowAlpha(gone, 100);
}
