// The bitmap object and the clipboard: putting its image there and taking a bitmap back.
// The clipboard is the whole desktop's, so these tests run with the other desktop tests.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "bitmap/new_bitmap_ops.h"
#include "support/bmp_writer.h"
#include "support/clipboard.h"
#include "support/gui_resources.h"
#include "support/screen.h"
#include "system/handles.h"
#include "system/runtime.h"

using namespace tarvik;
using testsupport::ClipboardText;
using testsupport::ColourRefOf;

namespace {

// For the largest image here, 24 x 16, the channels reach 23 * 9 = 207 and 15 * 13 = 195, so
// neither spills into the next and every pixel differs from the others.
std::uint32_t Colour(int x, int y) { return static_cast<std::uint32_t>((x * 9) << 16 | (y * 13) << 8 | 0x44); }

// The source bitmap's guard ends with this function, so the returned object has to work without
// that handle. A failed load is reported by EXPECT because ASSERT cannot be used in a function
// that returns a value.
std::unique_ptr<NewBitmapOps> Image(int width, int height) {
  const GdiObject<HBITMAP> source(testsupport::MakeColourBitmap(width, height, Colour));
  auto object = NewBitmapOps::Make();
  EXPECT_TRUE(object->LoadFromBitmapHandle(source.get(), 32));
  return object;
}

// The size of the clipboard's bitmap, {0, 0} when it holds none.
SIZE ClipboardBitmapSize() {
  SIZE size{0, 0};
  if (!OpenClipboard(nullptr)) return size;
  // The handle belongs to the clipboard: it is measured before the clipboard is closed and is not
  // deleted here.
  if (HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP))) {
    BITMAP b{};
    if (GetObjectA(bitmap, sizeof b, &b)) size = SIZE{b.bmWidth, b.bmHeight};
  }
  CloseClipboard();
  return size;
}

}  // namespace

TEST(BitmapClipboardTest, PutAndTakenBackGivesTheSamePixels) {
  const int displayBits = testsupport::ScreenBitsPerPixel();
  {
    auto source = Image(24, 16);
    ASSERT_TRUE(source->CopyToClipboard());
    const SIZE size = ClipboardBitmapSize();
    EXPECT_EQ(24, size.cx);
    EXPECT_EQ(16, size.cy);
    // The clipboard's bitmap is its own: the object goes, the bitmap stays.
  }
  EXPECT_EQ(24, ClipboardBitmapSize().cx);

  struct Case {
    Optional<int> bitCount;
    int expected;
  };
  // An omitted bit count and 0 both give the display's depth; other values are taken as they are.
  for (const Case& c : {Case{{}, displayBits}, Case{0, displayBits}, Case{24, 24}, Case{8, 8}}) {
    SCOPED_TRACE(c.expected);
    auto back = NewBitmapOps::Make();
    ASSERT_TRUE(back->LoadFromClipboard(c.bitCount));
    EXPECT_EQ(24, back->GetWidth());
    EXPECT_EQ(16, back->GetHeight());
    EXPECT_EQ(c.expected, back->GetBitCount());
    // Exact colours are compared only where neither the display nor the loaded image has fewer
    // than 24 bits, since lower depths cannot hold them all.
    if (c.expected >= 24 && displayBits >= 24) {
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) ASSERT_EQ(ColourRefOf(Colour(x, y)), back->GetPixelColor(x, y)) << x << "," << y;
    }
  }
  // Taking it does not take it away.
  EXPECT_EQ(24, ClipboardBitmapSize().cx);
}

TEST(BitmapClipboardTest, WrittenPixelsGoToTheClipboard) {
  auto source = Image(8, 8);
  ASSERT_TRUE(source->SetPixelColor(3, 4, RGB(255, 0, 0)));
  ASSERT_TRUE(source->CopyToClipboard());
  auto back = NewBitmapOps::Make();
  ASSERT_TRUE(back->LoadFromClipboard(32));
  EXPECT_EQ(RGB(255, 0, 0), back->GetPixelColor(3, 4));
  // The left neighbour keeps its original colour, so the copy carries the written pixel together
  // with the untouched ones.
  EXPECT_EQ(ColourRefOf(Colour(2, 4)), back->GetPixelColor(2, 4));
}

TEST(BitmapClipboardTest, TextAloneOnTheClipboardIsNoBitmapAndStaysThere) {
  ASSERT_TRUE(SetClipboardText("nur Text 文本"));
  // The object holds an image beforehand, so the checks below show that a refused load empties it.
  auto object = Image(4, 4);
  EXPECT_FALSE(object->LoadFromClipboard());
  EXPECT_TRUE(object->PackedDib().empty());
  EXPECT_EQ(nullptr, object->GetBitmapHandle());
  EXPECT_EQ("nur Text 文本", ClipboardText());
}

TEST(BitmapClipboardTest, AClipboardHeldOpenElsewhereIsLeftAlone) {
  auto source = Image(6, 6);
  ASSERT_TRUE(source->CopyToClipboard());
  {
    // The clipboard stays held until this block ends, which lets the size be read again
    // afterwards.
    testsupport::ClipboardHeldElsewhere other;
    ASSERT_TRUE(other.held());
    auto object = Image(4, 4);
    EXPECT_FALSE(object->LoadFromClipboard());
    EXPECT_TRUE(object->PackedDib().empty());
    auto another = Image(10, 10);
    EXPECT_FALSE(another->CopyToClipboard());
  }
  // The width is still 6 and not 10, so the refused copy neither emptied the clipboard nor
  // replaced its bitmap.
  EXPECT_EQ(6, ClipboardBitmapSize().cx);
}

TEST(BitmapClipboardTest, AnObjectWithoutAnImageOffersOneMonochromePixel) {
  // Text is put there first, so that its absence afterwards proves the copy replaced the
  // clipboard's contents.
  ASSERT_TRUE(SetClipboardText("before"));
  auto empty = NewBitmapOps::Make();
  EXPECT_TRUE(empty->CopyToClipboard());
  EXPECT_EQ("<none>", ClipboardText());
  const SIZE size = ClipboardBitmapSize();
  EXPECT_EQ(1, size.cx);
  EXPECT_EQ(1, size.cy);
}

TEST(BitmapClipboardTest, ManyCopiesAndLoadsLeaveNoGdiObjectBehind) {
  auto source = Image(16, 16);
  auto round = [&] {
    EXPECT_TRUE(source->CopyToClipboard());
    auto back = NewBitmapOps::Make();
    EXPECT_TRUE(back->LoadFromClipboard());
  };
  // One round before counting leaves a bitmap on the clipboard and creates whatever is made once,
  // so later rounds should only replace and the count should stay level.
  round();
  const int before = testsupport::CountGdiObjects();
  for (int i = 0; i < 50; ++i) round();
  EXPECT_EQ(before, testsupport::CountGdiObjects());
  SetClipboardText("");
}
