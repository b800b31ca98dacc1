// The snapshot window: opened by a press on the preview, it shows the snapshot taken
// before it opened until its own picture is pressed, and lays its picture out over the
// window at every resize.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <thread>

#include "inspector/globals.h"
#include "inspector/main_window.h"
#include "inspector/viewer_windows.h"
#include "support/fixture_client.h"
#include "support/gui_driver.h"
#include "support/main_window_session.h"
#include "support/painted_pixels.h"
#include "support/solid_window.h"

using namespace tarvik;
using testsupport::BringToFront;
using testsupport::PaintedPixels;
using testsupport::PumpUntil;

namespace {

using PaintedWindow = testsupport::SolidWindow;

const COLORREF kWhite = RGB(255, 255, 255);

HWND SnapshotPicture() { return ControlHandle(snapshotwin::Picture); }

// The picture box shows a w x h image of one colour, unscaled in its middle, and white
// around it.
void ExpectShows(COLORREF colour, int w, int h) {
  const PaintedPixels p(SnapshotPicture());
  const int left = (p.width - w) / 2, top = (p.height - h) / 2;
  EXPECT_EQ(colour, p.at(left, top));
  EXPECT_EQ(colour, p.at(left + w - 1, top + h - 1));
  EXPECT_EQ(colour, p.at(p.width / 2, p.height / 2));
  EXPECT_EQ(kWhite, p.at(left - 1, top));
  EXPECT_EQ(kWhite, p.at(left + w, top + h - 1));
  EXPECT_EQ(kWhite, p.at(left, top - 1));
  EXPECT_EQ(kWhite, p.at(left + w - 1, top + h));
}

void ExpectShowsNothing() {
  const PaintedPixels p(SnapshotPicture());
  int coloured = 0;
  for (int y = 0; y < p.height; y += 7)
    for (int x = 0; x < p.width; x += 7) coloured += p.at(x, y) != kWhite;
  EXPECT_EQ(0, coloured);
}

SIZE OuterSize(HWND w) {
  RECT rc;
  GetWindowRect(w, &rc);
  return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

// The picture's rectangle in its window's client area.
RECT PictureRect() {
  RECT rc;
  GetWindowRect(SnapshotPicture(), &rc);
  MapWindowPoints(nullptr, WindowHandle(WindowId::Snapshot), reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

// The picture covers the client area but for the margins the layout leaves.
bool LaidOut() {
  const SIZE outer = OuterSize(WindowHandle(WindowId::Snapshot));
  const RECT rc = PictureRect();
  return rc.left == 0 && rc.top == 0 && rc.right - rc.left == outer.cx - 16 && rc.bottom - rc.top == outer.cy - 39;
}

void ExpectLaidOut() {
  const SIZE outer = OuterSize(WindowHandle(WindowId::Snapshot));
  const RECT rc = PictureRect();
  EXPECT_EQ(0, rc.left);
  EXPECT_EQ(0, rc.top);
  EXPECT_EQ(outer.cx - 16, rc.right - rc.left);
  EXPECT_EQ(outer.cy - 39, rc.bottom - rc.top);
}

// A press on the control once it is what the user sees at that point.
void PressAt(HWND control) {
  const POINT at = testsupport::CentreOf(control);
  ASSERT_TRUE(PumpUntil([&] { return WindowFromPoint(at) == control; }));
  testsupport::ClickAt(at);
}

class SnapshotWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = std::make_unique<testsupport::MainWindowSession>();
    ASSERT_TRUE(session_->opened());
    ASSERT_TRUE(BringToFront(session_->window()));
  }
  void TearDown() override {
    UnloadWindow(WindowId::Snapshot);
    session_.reset();
  }
  void Inspect(HWND window) {
    SetControlText(mainwin::HandleEdit, testsupport::HandleText(window));
  }
  // The user presses the preview under the list; the snapshot window comes up.
  void PressPreview() {
    ASSERT_TRUE(BringToFront(session_->window()));
    PressAt(ControlHandle(mainwin::Preview));
    ASSERT_TRUE(PumpUntil([] {
      return IsWindowOpen(WindowId::Snapshot) && GetForegroundWindow() == WindowHandle(WindowId::Snapshot);
    }));
  }
  std::unique_ptr<testsupport::MainWindowSession> session_;
};

}  // namespace

TEST_F(SnapshotWindowTest, ShowsTheSnapshotOfItsOpeningUntilItsPictureIsPressed) {
  PaintedWindow red(120, 60, RGB(255, 0, 0));
  PaintedWindow blue(90, 40, RGB(0, 0, 255));
  Inspect(red.hwnd);
  ASSERT_FALSE(WindowSnapshotBmp.empty());
  PressPreview();
  HWND w = WindowHandle(WindowId::Snapshot);
  EXPECT_EQ("", testsupport::TextOf(w));
  const SIZE outer = OuterSize(w);
  EXPECT_EQ(1280, outer.cx);
  EXPECT_EQ(600, outer.cy);
  RECT rc;
  GetWindowRect(w, &rc);
  EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - 1280) / 2, rc.left);
  EXPECT_EQ((GetSystemMetrics(SM_CYSCREEN) - 600) / 2, rc.top);
  const LONG style = GetWindowLongA(w, GWL_STYLE);
  EXPECT_TRUE(style & WS_THICKFRAME) << "sizable";
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_TRUE(style & WS_MAXIMIZEBOX);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_FALSE(GetWindowLongA(SnapshotPicture(), GWL_STYLE) & WS_BORDER);
  // Laid out at once: it never shows at its stored 248 x 112.
  const RECT picture = PictureRect();
  EXPECT_EQ(0, picture.left);
  EXPECT_EQ(0, picture.top);
  EXPECT_EQ(1264, picture.right);
  EXPECT_EQ(561, picture.bottom);
  ExpectShows(RGB(255, 0, 0), 120, 60);

  // A later capture leaves it as it was, until the user presses its picture.
  Inspect(blue.hwnd);
  ExpectShows(RGB(255, 0, 0), 120, 60);
  PressAt(SnapshotPicture());
  ASSERT_TRUE(PumpUntil([] { return PaintedPixels(SnapshotPicture()).at(640, 280) == RGB(0, 0, 255); }));
  ExpectShows(RGB(0, 0, 255), 90, 40);

  // No snapshot (no window inspected): pressing removes the picture.
  Inspect(nullptr);
  ASSERT_TRUE(WindowSnapshotBmp.empty());
  PressAt(SnapshotPicture());
  ASSERT_TRUE(PumpUntil([] { return PaintedPixels(SnapshotPicture()).at(640, 280) == kWhite; }));
  ExpectShowsNothing();
}

TEST_F(SnapshotWindowTest, ASecondPressOnThePreviewOnlyBringsItBack) {
  PaintedWindow red(120, 60, RGB(255, 0, 0));
  PaintedWindow blue(90, 40, RGB(0, 0, 255));
  Inspect(nullptr);
  PressPreview();
  HWND w = WindowHandle(WindowId::Snapshot);
  ExpectShowsNothing();
  // Pressed again, behind a newer capture: the same window, still showing its old
  // (empty) picture, comes to the front; minimised, it is restored.
  Inspect(red.hwnd);
  PressPreview();
  EXPECT_EQ(w, WindowHandle(WindowId::Snapshot));
  ExpectShowsNothing();
  ShowWindow(w, SW_MINIMIZE);
  ASSERT_TRUE(PumpUntil([w] { return IsIconic(w) != FALSE; }));
  ASSERT_TRUE(BringToFront(session_->window()));
  PressAt(ControlHandle(mainwin::Preview));
  EXPECT_TRUE(PumpUntil([w] { return !IsIconic(w); }));
  EXPECT_EQ(w, WindowHandle(WindowId::Snapshot));
  int frames = 0;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM l) WINAPI -> BOOL {
        if (testsupport::ClassOf(h) == "TarvikWindow" && testsupport::TextOf(h).empty()) ++*reinterpret_cast<int*>(l);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&frames));
  EXPECT_EQ(1, frames) << "one snapshot window";
  ExpectLaidOut();

  // Esc closes it; opened anew, it shows the snapshot of that moment.
  ASSERT_TRUE(BringToFront(w));
  testsupport::PressKey(VK_ESCAPE);
  ASSERT_TRUE(PumpUntil([] { return !IsWindowOpen(WindowId::Snapshot); }));
  PressPreview();
  ExpectShows(RGB(255, 0, 0), 120, 60);
}

TEST_F(SnapshotWindowTest, ThePictureFollowsEveryResize) {
  PressPreview();
  HWND w = WindowHandle(WindowId::Snapshot);
  const struct {
    int width, height, pictureWidth, pictureHeight;
  } sizes[] = {{800, 500, 784, 461}, {1000, 300, 984, 261}, {400, 700, 384, 661}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(s.width);
    SetWindowPos(w, nullptr, 0, 0, s.width, s.height, SWP_NOMOVE | SWP_NOZORDER);
    PumpUntil([&] { return OuterSize(w).cx == s.width && OuterSize(w).cy == s.height && LaidOut(); });
    ASSERT_EQ(s.width, OuterSize(w).cx);
    ASSERT_EQ(s.height, OuterSize(w).cy);
    const RECT rc = PictureRect();
    EXPECT_EQ(0, rc.left);
    EXPECT_EQ(0, rc.top);
    EXPECT_EQ(s.pictureWidth, rc.right - rc.left);
    EXPECT_EQ(s.pictureHeight, rc.bottom - rc.top);
  }

  // The user drags the bottom-right corner: the system's own sizing loop runs inside
  // our message dispatch, so the mouse is driven from another thread meanwhile, each
  // step once the last one has arrived.
  RECT before;
  GetWindowRect(w, &before);
  const SIZE dragTo{before.right - before.left + 100, before.bottom - before.top + 70};
  const POINT corner{before.right - 2, before.bottom - 2};
  const auto inSizingLoop = [thread = GetCurrentThreadId()] {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(thread, &info) && (info.flags & GUI_INMOVESIZE) != 0;
  };
  const auto cursorAt = [](POINT p) {
    return [p] {
      POINT now{};
      GetCursorPos(&now);
      return now.x == p.x && now.y == p.y;
    };
  };
  std::atomic<bool> released{false};
  std::thread drag([&] {
    testsupport::MoveMouseTo(corner.x, corner.y);
    testsupport::PollUntil(cursorAt(corner));
    testsupport::MouseButton(MOUSEEVENTF_LEFTDOWN);
    testsupport::PollUntil(inSizingLoop);
    for (int i = 1; i <= 10; ++i) {
      const POINT to{corner.x + 10 * i, corner.y + 7 * i};
      testsupport::MoveMouseTo(to.x, to.y);
      testsupport::PollUntil(cursorAt(to));
    }
    testsupport::PollUntil([&] { return OuterSize(w).cx == dragTo.cx && OuterSize(w).cy == dragTo.cy; });
    testsupport::MouseButton(MOUSEEVENTF_LEFTUP);
    released = true;
  });
  const bool ended = PumpUntil([&] { return released && !inSizingLoop(); }, 10000);
  drag.join();
  ASSERT_TRUE(ended);
  PumpUntil(LaidOut);
  const SIZE dragged = OuterSize(w);
  EXPECT_EQ(dragTo.cx, dragged.cx);
  EXPECT_EQ(dragTo.cy, dragged.cy);
  ExpectLaidOut();

  ShowWindow(w, SW_MAXIMIZE);
  ASSERT_TRUE(PumpUntil([w] { return IsZoomed(w) && LaidOut(); }));
  ExpectLaidOut();
  ShowWindow(w, SW_RESTORE);
  PumpUntil([w] { return !IsZoomed(w) && LaidOut(); });
  ExpectLaidOut();
}
