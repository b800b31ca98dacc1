// Icons drawn into the bitmap object, changes of bit depth, copies between objects, and
// the GDI objects that many loads and conversions leave behind (none).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "bitmap/new_bitmap_ops.h"
#include "support/bmp_reader.h"
#include "support/bmp_writer.h"
#include "support/gui_resources.h"
#include "support/icons.h"
#include "support/pattern_dc.h"
#include "system/handles.h"

using namespace tarvik;
using testsupport::ColourRefOf;
using testsupport::PatternColour;

namespace {

// An object holding the w x h pattern of PatternDc at the given bit count.
std::unique_ptr<NewBitmapOps> Pattern(int width, int height, int bitCount = 32) {
  // The source context goes away when this returns, so the object must hold its own copy of the
  // pixels. The check below is an EXPECT because ASSERT cannot be used in a function that returns
  // a value.
  testsupport::PatternDc source(width, height);
  auto object = NewBitmapOps::Make();
  EXPECT_TRUE(object->CaptureFromDc(source.dc(), RECT{0, 0, width, height}, bitCount));
  return object;
}

// A 32 x 32 icon whose left half is transparent and right half red.
UniqueIcon HalfRedIcon() { return testsupport::HalfRedIcon(testsupport::RedHalf::kRight); }

}  // namespace

// An empty option stands for a default: with none given, this icon comes out as 32 x 32 at 32
// bits.
TEST(LoadFromIconTest, DrawsTheIconOnWhite) {
  const UniqueIcon owned = HalfRedIcon();
  HICON icon = owned.get();
  ASSERT_NE(nullptr, icon);
  struct Case {
    Optional<int> width, height, bitCount;
    int w, h, bits;
  };
  const Case cases[] = {
      {{}, {}, {}, 32, 32, 32},
      {32, 32, 24, 32, 32, 24},
      {64, 16, {}, 64, 16, 32},  // stretched to the size asked for
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " x " << c.bits);
    auto object = NewBitmapOps::Make();
    ASSERT_TRUE(object->LoadFromIcon(icon, c.width, c.height, c.bitCount));
    EXPECT_EQ(c.w, object->GetWidth());
    EXPECT_EQ(c.h, object->GetHeight());
    EXPECT_EQ(c.bits, object->GetBitCount());
    EXPECT_EQ(RGB(255, 255, 255), object->GetPixelColor(0, 0));
    // The last transparent column and the first red one are both probed, to catch a stretch that
    // is off by one. At 64 x 16 these are columns 31 and 32.
    EXPECT_EQ(RGB(255, 255, 255), object->GetPixelColor(c.w / 2 - 1, c.h - 1));
    EXPECT_EQ(RGB(255, 0, 0), object->GetPixelColor(c.w / 2, 0));
    EXPECT_EQ(RGB(255, 0, 0), object->GetPixelColor(c.w - 1, c.h - 1));
  }
}

TEST(LoadFromIconTest, NoSectionNoTrueAndAnUndrawableIconStillGivesWhite) {
  const UniqueIcon owned = HalfRedIcon();
  HICON icon = owned.get();
  struct Case {
    const char* what;
    Optional<int> width, height, bitCount;
  };
  const Case cases[] = {{"bit count 2", {}, {}, 2}, {"width 0", 0, {}, {}}, {"negative height", {}, -4, {}}};
  for (const Case& c : cases) {
    // The object starts with an image so that the null handle below proves the failed load dropped
    // it.
    auto object = Pattern(8, 8);
    EXPECT_FALSE(object->LoadFromIcon(icon, c.width, c.height, c.bitCount)) << c.what;
    EXPECT_EQ(nullptr, object->GetBitmapHandle()) << c.what;
  }
  auto object = NewBitmapOps::Make();
  // A null icon is no failure: the object still gets its default 32 x 32 size and stays plain
  // white.
  EXPECT_TRUE(object->LoadFromIcon(nullptr));
  EXPECT_EQ(32, object->GetWidth());
  const ByteSet file = object->ToBmpFileBytes();
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(0xFFFFFFu, testsupport::PixelOf32BitBmp(file, x, y));
}

TEST(ChangeBitDepthTest, RebuildsTheImageAtTheNewDepthAndKeepsItsSize) {
  struct Case {
    int from, to;
    bool exact;  // colours come through unchanged
  };
  // Going between 24 and 32 bits keeps 8 bits per channel, so colours must match; the cases that
  // involve a palette do not promise that. The 32 to 32 case shows that asking for the present
  // depth rebuilds the image as well.
  const Case cases[] = {{32, 24, true}, {24, 32, true}, {32, 8, false}, {32, 1, false}, {8, 32, false}, {32, 32, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    auto object = Pattern(20, 12, c.from);
    const HBITMAP old = object->GetBitmapHandle();
    const HDC oldDc = object->GetMemoryDc();
    const HDC screen = object->ScreenDc();
    // Read before the change, since the section it comes from is deleted by it.
    const COLORREF before = object->GetPixelColor(7, 5);
    ASSERT_TRUE(object->ChangeBitDepth(c.to));
    // The old bitmap and memory context are both deleted, so a caller must fetch the handles again
    // after a change of depth. The screen context is kept.
    EXPECT_EQ(0u, GetObjectType(old));
    EXPECT_EQ(0u, GetObjectType(oldDc));
    EXPECT_EQ(screen, object->ScreenDc());
    EXPECT_EQ(20, object->GetWidth());
    EXPECT_EQ(12, object->GetHeight());
    EXPECT_EQ(c.to, object->GetBitCount());
    EXPECT_EQ(c.to, object->GetBitmapBitCount());
    const int entries = c.to == 8 ? 256 : c.to == 1 ? 2 : 0;
    // The palette size is in bytes, four for each entry: 1024 at 8 bits, 8 at 1 bit, and 0 at the
    // depths without a palette.
    EXPECT_EQ(4 * entries, object->GetPaletteSize());
    if (c.to == 8) {
      EXPECT_EQ(object->Cube256Palette(), ByteSet(object->GetPalettePointer(), object->GetPalettePointer() + 1024));
    }
    if (c.exact) {
      EXPECT_EQ(before, object->GetPixelColor(7, 5));
    }
    // The packed rows are those of the new section.
    ASSERT_NE(nullptr, object->DibBits());
    // Two separate buffers are compared, the section's own memory and the packed copy; if the
    // change left the copy stale, later file bytes would show the old image.
    EXPECT_EQ(0, std::memcmp(object->DibBits(), object->GetPixelDataPointer(),
                             static_cast<std::size_t>(object->GetPixelDataSize())));
  }
}

// An object without an image refuses even a supported depth. With an image, an unsupported depth
// must be turned down before anything is released: the same section handle and the same file bytes
// remain.
TEST(ChangeBitDepthTest, RefusalsChangeNothing) {
  auto empty = NewBitmapOps::Make();
  EXPECT_FALSE(empty->ChangeBitDepth(8));
  EXPECT_TRUE(empty->PackedDib().empty());

  auto object = Pattern(8, 8);
  const ByteSet file = object->ToBmpFileBytes();
  const HBITMAP section = object->GetBitmapHandle();
  for (int bitCount : {0, 2, 3, 64, -8}) {
    EXPECT_FALSE(object->ChangeBitDepth(bitCount)) << bitCount;
    EXPECT_EQ(section, object->GetBitmapHandle());
    EXPECT_EQ(file, object->ToBmpFileBytes());
  }
}

// The target is resized to the target offset plus the copied size: a part 8 x 6 placed at (3, 2)
// needs 11 x 8. What the copy does not cover is black, and nothing of the target's earlier image
// stays.
TEST(CopyRectToTest, CopiesTheRectangleIntoATargetJustLargeEnough) {
  struct Case {
    const char* what;
    Optional<int> x, y, width, height, targetX, targetY;
    int targetW, targetH;
    int fromX, fromY, toX, toY, w, h;  // the expected copy
  };
  const Case cases[] = {
      {"only the target", {}, {}, {}, {}, {}, {}, 30, 20, 0, 0, 0, 0, 30, 20},
      {"target x 5", {}, {}, {}, {}, 5, {}, 35, 20, 0, 0, 5, 0, 30, 20},
      {"a part", 10, 4, 8, 6, {}, {}, 8, 6, 10, 4, 0, 0, 8, 6},
      {"a part placed", 10, 4, 8, 6, 3, 2, 11, 8, 10, 4, 3, 2, 8, 6},
      {"width 0", {}, {}, 0, {}, {}, {}, 0, 20, 0, 0, 0, 0, 0, 0},
  };
  auto source = Pattern(30, 20);
  const ByteSet sourceFile = source->ToBmpFileBytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The target already holds a 4 x 4 image, so each case also tests its replacement.
    auto target = Pattern(4, 4);
    ASSERT_TRUE(source->CopyRectTo(*target, c.x, c.y, c.width, c.height, c.targetX, c.targetY));
    EXPECT_EQ(c.targetW, target->GetWidth());
    EXPECT_EQ(c.targetH, target->GetHeight());
    EXPECT_EQ(32, target->GetBitCount());
    EXPECT_FALSE(target->PixelsDirty());
    // The source must come out of the copy unchanged.
    EXPECT_EQ(sourceFile, source->ToBmpFileBytes());
    if (c.targetW == 0) {
      EXPECT_EQ(nullptr, target->GetBitmapHandle());
      continue;
    }
    const ByteSet file = target->ToBmpFileBytes();
    for (int y = 0; y < c.targetH; ++y)
      for (int x = 0; x < c.targetW; ++x) {
        const bool inside = x >= c.toX && y >= c.toY && x < c.toX + c.w && y < c.toY + c.h;
        // For the part placed at (3, 2), target pixel (3, 2) must show source pixel (10, 4),
        // 0x28105A, while target pixel (2, 2) lies left of the copy and must be 0.
        const std::uint32_t expected = inside ? PatternColour(c.fromX + x - c.toX, c.fromY + y - c.toY) : 0u;
        ASSERT_EQ(expected, testsupport::PixelOf32BitBmp(file, x, y)) << x << "," << y;
      }
  }
  // Only the target argument: an exact copy.
  auto copy = NewBitmapOps::Make();
  ASSERT_TRUE(source->CopyRectTo(*copy));
  EXPECT_EQ(sourceFile, copy->ToBmpFileBytes());
}

// The call reports success, yet the image is lost: the object is resized to 10 + 2 by 10 + 1 and
// every pixel byte is zero. A caller who wants to shift an image needs a second object.
TEST(CopyRectToTest, ItselfAsTargetLeavesItBlankAtTheNewSize) {
  auto object = Pattern(10, 10);
  ASSERT_TRUE(object->CopyRectTo(*object, {}, {}, {}, {}, 2, 1));
  EXPECT_EQ(12, object->GetWidth());
  EXPECT_EQ(11, object->GetHeight());
  const ByteSet rows = object->GetPixelBytes();
  EXPECT_EQ(ByteSet(rows.size(), 0), rows);
}

// Sizes and offsets are checked before the target is touched, so its section handle and bytes stay
// the same. In the last case 5 + 2147483647 would overflow a 32-bit int.
TEST(CopyRectToTest, RefusalsLeaveTheTargetUntouched) {
  struct Case {
    const char* what;
    bool sourceHasImage;
    Optional<int> width, height, targetX, targetY;
  };
  const Case cases[] = {
      {"no image", false, {}, {}, {}, {}},     {"negative width", true, -1, {}, {}, {}},
      {"negative height", true, {}, -1, {}, {}}, {"negative target x", true, {}, {}, -3, {}},
      {"negative target y", true, {}, {}, {}, -3}, {"sum beyond 32 bits", true, INT32_MAX, {}, 5, {}},
  };
  for (const Case& c : cases) {
    auto source = c.sourceHasImage ? Pattern(8, 8) : NewBitmapOps::Make();
    auto target = Pattern(4, 4);
    const ByteSet before = target->ToBmpFileBytes();
    const HBITMAP section = target->GetBitmapHandle();
    EXPECT_FALSE(source->CopyRectTo(*target, {}, {}, c.width, c.height, c.targetX, c.targetY)) << c.what;
    EXPECT_EQ(section, target->GetBitmapHandle()) << c.what;
    EXPECT_EQ(before, target->ToBmpFileBytes()) << c.what;
  }
}

// Runs successes and refusals in turn on the same objects, so that cleanup is tested on the
// failure paths too and when one image replaces another.
TEST(BitmapResourcesTest, ManyLoadsAndConversionsLeaveNoGdiOrUserObjectBehind) {
  const ByteSet bmp = testsupport::MakeBmpFile(9, 7, 24, [](int x, int y) { return static_cast<std::uint8_t>(x + y); });
  ByteSet corrupt = bmp;
  // Byte 26 is the plane count: 14 bytes of file header, then 12 bytes into the info header.
  testsupport::PutLe(corrupt, 26, 3, 2);  // three planes: more rows than the bytes hold
  const GdiObject<HBITMAP> ownedSource(
      testsupport::MakeColourBitmap(9, 7, [](int x, int y) { return PatternColour(x, y); }));
  HBITMAP source = ownedSource.get();
  const UniqueIcon ownedIcon = HalfRedIcon();
  HICON icon = ownedIcon.get();
  auto round = [&]() {
    auto object = NewBitmapOps::Make();
    auto other = NewBitmapOps::Make();
    EXPECT_TRUE(object->LoadFromBmpBytes(bmp));
    EXPECT_FALSE(object->LoadFromBmpBytes(corrupt));
    // One byte short of the full pixel data.
    EXPECT_FALSE(object->LoadFromBmpBytes(ByteSet(bmp.begin(), bmp.end() - 1)));
    EXPECT_TRUE(object->LoadFromBitmapHandle(source, 8));
    EXPECT_FALSE(object->LoadFromBitmapHandle(source, 2));
    EXPECT_FALSE(object->LoadFromFile("C:\\no such folder\\no such file.bmp"));
    EXPECT_FALSE(object->LoadFromIcon(icon, {}, {}, 7));
    // Needed after the refused icon load, which leaves no image, so that the depth changes and
    // copies below have one to work on.
    EXPECT_TRUE(object->LoadFromIcon(icon));
    EXPECT_FALSE(object->ChangeBitDepth(5));
    EXPECT_TRUE(object->ChangeBitDepth(4));
    EXPECT_TRUE(object->CopyRectTo(*other, 1, 1, 5, 5, 2, 2));
    EXPECT_TRUE(object->CopyRectTo(*object));
    EXPECT_TRUE(object->SetPixelColor(1, 1, RGB(1, 2, 3)));
    object->GetPixelColor(1, 1);
    EXPECT_TRUE(object->CreateBlank(0, 0, 32));
    EXPECT_TRUE(object->CreateBlank(3, 3, 16));
    EXPECT_FALSE(object->CreateBlank(3, 3, 15));
    // Nothing in this round keeps the new bitmap, so the counts balance only if the object deletes
    // it.
    object->AttachBitmap(testsupport::MakeColourBitmap(2, 2, [](int, int) { return 0u; }), nullptr, bmp);
    // One object is released by an explicit call and the other by going out of scope, so both ways
    // are covered.
    other->Destroy();
  };
  // The first round is not counted, so that objects made once and kept for the life of the process
  // are not taken for leaks.
  round();
  const int gdiBefore = testsupport::CountGdiObjects();
  const int userBefore = testsupport::CountUserObjects();
  // With a hundred rounds, a single object leaked per round raises the count by 100.
  for (int i = 0; i < 100; ++i) round();
  EXPECT_EQ(gdiBefore, testsupport::CountGdiObjects());
  EXPECT_EQ(userBefore, testsupport::CountUserObjects());
  // Loading from a bitmap handle copies it: the test's own bitmap must still exist after all the
  // rounds.
  EXPECT_EQ(static_cast<DWORD>(OBJ_BITMAP), GetObjectType(source));
}
