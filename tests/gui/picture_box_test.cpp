// Picture boxes: centred pictures scale down only when larger than the box, top-left
// pictures stand unscaled, an empty byte set or bytes that are no picture leave the box
// empty; the mouse pointer, and that pointers and windows take their objects with them.
#include <gtest/gtest.h>
#include <windows.h>

#include <utility>

#include "inspector/main_window.h"
#include "support/bmp_writer.h"
#include "support/gui_resources.h"
#include "support/icons.h"
#include "support/main_window_session.h"
#include "support/painted_pixels.h"
#include "system/handles.h"

using namespace tarvik;
using Painted = testsupport::PaintedPixels;

namespace {

// A 32-bit BMP file of one colour, opaque.
ByteSet SolidBmp(int w, int h, std::uint32_t rgb) {
  // The function is asked for one byte at a time, with x as the byte's place in its row. Pixels
  // are stored blue, green, red, alpha, so for 0xFF0000 the bytes with x % 4 of 0, 1, 2 and 3 are
  // 00, 00, FF and FF.
  return testsupport::MakeBmpFile(w, h, 32, [rgb](int x, int) {
    return static_cast<std::uint8_t>(x % 4 == 3 ? 0xFF : rgb >> (8 * (x % 4)));
  });
}

class PictureBoxTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no test paints a window that
  // did not open.
  void SetUp() override { ASSERT_TRUE(session_.opened()); }
  testsupport::MainWindowSession session_;
};

// RGB puts red in the lowest byte, the reverse of SolidBmp's argument: its 0xFF0000 is read back
// from the screen as kRed, 0x0000FF.
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kRed = RGB(255, 0, 0);

}  // namespace

TEST_F(PictureBoxTest, SmallPictureIsCentredUnscaled) {
  SetControlPicture(mainwin::Preview, SolidBmp(10, 10, 0xFF0000));
  Painted p(ControlHandle(mainwin::Preview));
  // Integer division leaves an odd spare pixel on the right or at the bottom: in a box 33 wide,
  // left is 11 and 12 columns stay free on the right.
  const int left = (p.width - 10) / 2, top = (p.height - 10) / 2;
  EXPECT_EQ(kRed, p.at(left, top));
  EXPECT_EQ(kRed, p.at(left + 9, top + 9));
  EXPECT_EQ(kWhite, p.at(left - 1, top));
  EXPECT_EQ(kWhite, p.at(left + 10, top + 9));
  EXPECT_EQ(kWhite, p.at(left, top + 10));
}

TEST_F(PictureBoxTest, LargePictureShrinksKeepingItsProportions) {
  // The box is measured before the picture is made, so the proportions hold whatever size the
  // layout gives it.
  Painted box(ControlHandle(mainwin::Preview));
  // Twice the box's width and as high as the box: half size, centred vertically.
  SetControlPicture(mainwin::Preview, SolidBmp(box.width * 2, box.height, 0xFF0000));
  Painted p(ControlHandle(mainwin::Preview));
  // For a box of 100 x 80 the picture is 200 x 80; the width forces a scale of one half, giving
  // 100 x 40 with top at 20.
  const int h = p.height / 2;
  const int top = (p.height - h) / 2;
  EXPECT_EQ(kRed, p.at(0, top + 1));
  EXPECT_EQ(kRed, p.at(p.width - 1, top + h - 2));
  EXPECT_EQ(kWhite, p.at(p.width / 2, top - 2));
  EXPECT_EQ(kWhite, p.at(p.width / 2, top + h + 1));
}

TEST_F(PictureBoxTest, TopLeftPictureIsDrawnAtItsOwnSize) {
  // The check of the far corner needs a box of at most 40 pixels each way.
  SetControlPicture(mainwin::ProcessManagerIcon, SolidBmp(40, 40, 0xFF0000));
  Painted p(ControlHandle(mainwin::ProcessManagerIcon));
  EXPECT_EQ(kRed, p.at(0, 0));
  EXPECT_EQ(kRed, p.at(p.width - 1, p.height - 1)) << "cut by the box, not scaled";
}

TEST_F(PictureBoxTest, EmptyBytesRemoveThePictureAndBytesThatAreNoPictureShowNothing) {
  ByteSet cutBmp = SolidBmp(10, 10, 0xFF0000);
  // The pixels of a 10 x 10 picture at 32 bits take 400 bytes, so 60 bytes keep the start of the
  // file but cannot hold them.
  cutBmp.resize(60);
  ByteSet cutCursor = LoadResourceBytes("DETECTOR_CURSOR");
  cutCursor.resize(100);
  const struct {
    const char* name;
    ByteSet bytes;
  } cases[] = {
      {"empty", ByteSet()},
      {"a BMP cut short", cutBmp},
      {"a cursor cut short", cutCursor},
      {"a GIF", ByteSet{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'}},
      {"text", ByteSet(60, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A good picture goes in first, covering the centre in red, so white there afterwards proves
    // that the old picture was removed and not just left alone.
    SetControlPicture(mainwin::Preview, SolidBmp(10, 10, 0xFF0000));
    SetControlPicture(mainwin::Preview, c.bytes);
    Painted p(ControlHandle(mainwin::Preview));
    EXPECT_EQ(kWhite, p.at(p.width / 2, p.height / 2));
  }
}

TEST_F(PictureBoxTest, StoredPicturesAreShown) {
  // The probe shows the probe cursor, drawn in light blue on the white box.
  Painted p(ControlHandle(mainwin::Detector));
  int coloured = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) coloured += p.at(x, y) != kWhite;
  // The lower bound shows that something was drawn; the upper one, 1024 pixels, fails if a whole
  // 32 x 32 block is filled instead of the cursor's shape.
  EXPECT_GT(coloured, 20);
  EXPECT_LT(coloured, 32 * 32);
}

TEST_F(PictureBoxTest, MousePointerShowsOverTheControl) {
  HWND probe = ControlHandle(mainwin::Detector);
  auto hover = [probe] {
    // The arrow is set first, so a handler that sets nothing leaves the arrow to be found by
    // GetCursor.
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    // The message is sent directly, so the real mouse need not be over the control. A nonzero
    // result means that the cursor was dealt with.
    const LRESULT handled = SendMessageA(probe, WM_SETCURSOR, reinterpret_cast<WPARAM>(probe),
                                         MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return std::make_pair(handled, GetCursor());
  };
  const auto withPointer = hover();
  EXPECT_TRUE(withPointer.first) << "the created handler gives the probe its cursor";
  // A system cursor is shared and loads as the same handle each time, so comparing handles is
  // enough.
  EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), withPointer.second);
  const testsupport::IconFacts facts(withPointer.second);
  ASSERT_TRUE(facts.read());
  EXPECT_FALSE(facts.info().fIcon);
  EXPECT_EQ(16u, facts.info().xHotspot);
  EXPECT_EQ(16u, facts.info().yHotspot);
  SetControlMousePointer(mainwin::Detector, ByteSet());
  EXPECT_FALSE(hover().first) << "no pointer of its own: the class cursor shows";
}

TEST_F(PictureBoxTest, SwappedPointersAndClosedWindowsLeaveNoObjectBehind) {
  const ByteSet cursor = LoadResourceBytes("DETECTOR_CURSOR");
  // One round covers replacing a pointer, removing it, setting it again and closing the window
  // while it has one. It ends with the window open, ready for the next round.
  auto round = [&cursor] {
    for (int i = 0; i < 3; ++i) SetControlMousePointer(mainwin::Detector, cursor);
    SetControlMousePointer(mainwin::Detector, ByteSet());
    SetControlMousePointer(mainwin::Detector, cursor);
    UnloadWindow(WindowId::Main);
    return LoadWindow(WindowId::Main, {}, false);
  };
  // The first round runs before counting, so objects that are created once and kept do not look
  // like a leak.
  ASSERT_TRUE(round());
  const int gdi = testsupport::CountGdiObjects();
  const int user = testsupport::CountUserObjects();
  // Ten rounds turn a leak of one object per round into a difference of ten.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(round());
  EXPECT_EQ(gdi, testsupport::CountGdiObjects());
  EXPECT_EQ(user, testsupport::CountUserObjects());
}
