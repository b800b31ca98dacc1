// The bitmap object's record, palettes, emptying, copying and destruction.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "bitmap/new_bitmap_ops.h"
#include "support/bmp_writer.h"
#include "support/gui_resources.h"
#include "support/pattern_dc.h"

using namespace tarvik;

namespace {

// Follows a bitmap object from creation through emptying, copying and destruction, and checks its
// three built-in palettes on the way. Many of the tests start from a 32 x 32 pattern captured out
// of a device context, then compare packed bytes, section bytes and pixel readings. Release is
// seen in two ways: a handle saved beforehand is asked for its type afterwards, where 0 means it
// is gone, and the number of GDI objects is compared before and after. Palette entries are read as
// four bytes: blue, green, red and a zero.
struct Entry {
  std::uint8_t blue, green, red, zero;
};

// Entries are four bytes long, so index 249 starts at byte 996. The index is not checked here and
// must lie inside the palette handed in: 0 or 1 for the monochrome one, up to 15 for the 16-colour
// one.
Entry EntryOf(const ByteSet& palette, int index) {
  const std::uint8_t* e = palette.data() + 4 * index;
  return Entry{e[0], e[1], e[2], e[3]};
}

// The source device context dies when this returns, so the object must live on its own copy of the
// pixels. A failed capture is recorded with EXPECT, because the ASSERT macros cannot be used in a
// function that returns a value; the object is handed back even then.
std::unique_ptr<NewBitmapOps> CapturedPattern(int bitCount = 32) {
  testsupport::PatternDc source(32, 32);
  auto object = NewBitmapOps::Make();
  EXPECT_TRUE(object->CaptureFromDc(source.dc(), RECT{0, 0, 32, 32}, bitCount));
  return object;
}

}  // namespace

TEST(BitmapObjectTest, NewObjectHoldsPalettesAndScreenDcButNoImage) {
  auto object = NewBitmapOps::Make();
  // Four bytes an entry: 2 colours make 8 bytes, 16 make 64 and 256 make 1024.
  EXPECT_EQ(8u, object->MonochromePalette().size());
  EXPECT_EQ(64u, object->Vga16Palette().size());
  EXPECT_EQ(1024u, object->Cube256Palette().size());
  EXPECT_NE(nullptr, object->ScreenDc());
  // OBJ_DC tells a display device context from a memory one, which would answer OBJ_MEMDC.
  EXPECT_EQ(static_cast<DWORD>(OBJ_DC), GetObjectType(object->ScreenDc()));
  EXPECT_TRUE(object->PackedDib().empty());
  EXPECT_EQ(nullptr, object->GetMemoryDc());
  EXPECT_EQ(nullptr, object->GetBitmapHandle());
  EXPECT_EQ(nullptr, object->PreviousObject());
  EXPECT_EQ(nullptr, object->DibBits());
  EXPECT_FALSE(object->PixelsDirty());

  // Every query without an argument answers 0 for an object without an image.
  EXPECT_EQ(0, object->GetWidth());
  EXPECT_EQ(0, object->GetHeight());
  EXPECT_EQ(0, object->GetBitCount());
  EXPECT_EQ(0, object->GetBitmapWidth());
  EXPECT_EQ(0, object->GetBitmapHeight());
  EXPECT_EQ(0, object->GetBitmapBitCount());
  EXPECT_EQ(nullptr, object->GetInfoPointer());
  EXPECT_EQ(nullptr, object->GetPixelDataPointer());
  EXPECT_EQ(0, object->GetPixelDataSize());
  EXPECT_EQ(nullptr, object->GetPalettePointer());
  EXPECT_EQ(0, object->GetPaletteSize());
  EXPECT_EQ(0, object->GetRowStride());
}

// The table lists red, green, blue while the bytes are stored blue first, so an entry with three
// different values shows a swap: index 9 of the 256-colour palette must lie in memory as F0 CA A6
// 00.
TEST(BitmapPaletteTest, EntriesAreStoredBlueFirstWithAZeroFourthByte) {
  struct Case {
    const char* palette;
    int index;
    std::uint8_t red, green, blue;
  };
  // The four colour cube rows fit index = red / 32 + 8 * (green / 32) + 64 * (blue / 64): 160,
  // 192, 192 gives 5 + 48 + 192 = 245. By that rule index 246 would be 192, 192, 192, but a fixed
  // colour takes its place.
  const Case cases[] = {
      {"mono", 0, 0x00, 0x00, 0x00},   {"mono", 1, 0xFF, 0xFF, 0xFF},
      // the whole 16-colour palette
      {"vga", 0, 0x00, 0x00, 0x00},    {"vga", 1, 0x80, 0x00, 0x00},    {"vga", 2, 0x00, 0x80, 0x00},
      {"vga", 3, 0x80, 0x80, 0x00},    {"vga", 4, 0x00, 0x00, 0x80},    {"vga", 5, 0x80, 0x00, 0x80},
      {"vga", 6, 0x00, 0x80, 0x80},    {"vga", 7, 0x80, 0x80, 0x80},    {"vga", 8, 0xC0, 0xC0, 0xC0},
      {"vga", 9, 0xFF, 0x00, 0x00},    {"vga", 10, 0x00, 0xFF, 0x00},   {"vga", 11, 0xFF, 0xFF, 0x00},
      {"vga", 12, 0x00, 0x00, 0xFF},   {"vga", 13, 0xFF, 0x00, 0xFF},   {"vga", 14, 0x00, 0xFF, 0xFF},
      {"vga", 15, 0xFF, 0xFF, 0xFF},
      // the fixed low colours of the 256-colour palette
      {"cube", 0, 0x00, 0x00, 0x00},   {"cube", 1, 0x80, 0x00, 0x00},   {"cube", 2, 0x00, 0x80, 0x00},
      {"cube", 3, 0x80, 0x80, 0x00},   {"cube", 4, 0x00, 0x00, 0x80},   {"cube", 5, 0x80, 0x00, 0x80},
      {"cube", 6, 0x00, 0x80, 0x80},   {"cube", 7, 0xC0, 0xC0, 0xC0},   {"cube", 8, 0xC0, 0xDC, 0xC0},
      {"cube", 9, 0xA6, 0xCA, 0xF0},
      // the colour cube
      {"cube", 10, 64, 32, 0},         {"cube", 64, 0, 0, 64},          {"cube", 100, 128, 128, 64},
      {"cube", 245, 160, 192, 192},
      // the fixed high colours, not values of the cube
      {"cube", 246, 0xFF, 0xFB, 0xF0}, {"cube", 247, 0xA0, 0xA0, 0xA4}, {"cube", 248, 0x80, 0x80, 0x80},
      {"cube", 249, 0xFF, 0x00, 0x00}, {"cube", 250, 0x00, 0xFF, 0x00}, {"cube", 251, 0xFF, 0xFF, 0x00},
      {"cube", 252, 0x00, 0x00, 0xFF}, {"cube", 253, 0xFF, 0x00, 0xFF}, {"cube", 254, 0x00, 0xFF, 0xFF},
      {"cube", 255, 0xFF, 0xFF, 0xFF},
  };
  auto object = NewBitmapOps::Make();
  for (const Case& c : cases) {
    const std::string name = c.palette;
    // A name other than "mono" or "vga" selects the 256-colour palette. The reference points into
    // the object, which outlives the loop.
    const ByteSet& palette = name == "mono"  ? object->MonochromePalette()
                             : name == "vga" ? object->Vga16Palette()
                                             : object->Cube256Palette();
    const Entry e = EntryOf(palette, c.index);
    EXPECT_EQ(c.red, e.red) << name << " " << c.index;
    EXPECT_EQ(c.green, e.green) << name << " " << c.index;
    EXPECT_EQ(c.blue, e.blue) << name << " " << c.index;
  }
  for (const ByteSet* palette : {&object->MonochromePalette(), &object->Vga16Palette(), &object->Cube256Palette()}) {
    // The table samples entries; this loop covers the fourth byte of all 2, 16 and 256 of them.
    for (std::size_t i = 0; i < palette->size() / 4; ++i) EXPECT_EQ(0, (*palette)[4 * i + 3]) << i;
  }
}

TEST(BitmapPaletteTest, RebuildingGivesTheSameBytes) {
  auto object = NewBitmapOps::Make();
  // These must be copies. References would follow the object's own storage, and the comparison
  // after the rebuild would hold whatever was written there.
  const ByteSet mono = object->MonochromePalette();
  const ByteSet vga = object->Vga16Palette();
  const ByteSet cube = object->Cube256Palette();
  object->InitPalettes();
  EXPECT_EQ(mono, object->MonochromePalette());
  EXPECT_EQ(vga, object->Vga16Palette());
  EXPECT_EQ(cube, object->Cube256Palette());
}

TEST(BitmapObjectTest, ClearOnANewObjectChangesNothing) {
  auto object = NewBitmapOps::Make();
  const HDC screen = object->ScreenDc();
  object->Clear();
  // With no image to release, the screen device context must stay the very same handle and not be
  // fetched anew.
  EXPECT_EQ(screen, object->ScreenDc());
  EXPECT_TRUE(object->PackedDib().empty());
  EXPECT_EQ(nullptr, object->GetMemoryDc());
}

TEST(BitmapObjectTest, ClearReleasesTheImageAndKeepsAScreenDc) {
  auto object = CapturedPattern();
  // Both handles are saved now because the getters answer null after Clear, and the test still has
  // to ask the system about the old ones.
  const HDC memory = object->GetMemoryDc();
  const HBITMAP section = object->GetBitmapHandle();
  // Proves that the handles are alive first; otherwise the zeros expected after Clear could come
  // from handles that never worked.
  ASSERT_EQ(static_cast<DWORD>(OBJ_MEMDC), GetObjectType(memory));
  ASSERT_EQ(static_cast<DWORD>(OBJ_BITMAP), GetObjectType(section));
  ASSERT_NE(nullptr, object->DibBits());
  ASSERT_NE(nullptr, object->PreviousObject());
  // Pixels written since the last read are forgotten with the image.
  ASSERT_TRUE(object->SetPixelColor(1, 1, RGB(1, 2, 3)));
  ASSERT_TRUE(object->PixelsDirty());

  object->Clear();
  // GetObjectType answers 0 for a handle that no longer names a GDI object, so these two lines
  // show a real release and not just forgotten members.
  EXPECT_EQ(0u, GetObjectType(memory));
  EXPECT_EQ(0u, GetObjectType(section));
  EXPECT_TRUE(object->PackedDib().empty());
  EXPECT_EQ(nullptr, object->GetMemoryDc());
  EXPECT_EQ(nullptr, object->GetBitmapHandle());
  EXPECT_EQ(nullptr, object->PreviousObject());
  EXPECT_EQ(nullptr, object->DibBits());
  EXPECT_FALSE(object->PixelsDirty());
  // After an image has been released, the test asks for a working screen device context but not
  // for the same handle as before.
  EXPECT_EQ(static_cast<DWORD>(OBJ_DC), GetObjectType(object->ScreenDc()));

  // The handle is read again here, since only a Clear on an already empty object is expected to
  // leave it unchanged.
  const HDC screen = object->ScreenDc();
  object->Clear();
  EXPECT_EQ(screen, object->ScreenDc());
}

TEST(BitmapObjectTest, MakingAndDestroyingLeavesNoGdiObjectBehind) {
  // The system makes some objects of its own on the first capture.
  CapturedPattern();
  const int before = testsupport::CountGdiObjects();
  {
    auto fresh = NewBitmapOps::Make();
    // Destroy goes further than Clear: the palettes and the screen device context go too.
    fresh->Destroy();
    EXPECT_TRUE(fresh->MonochromePalette().empty());
    EXPECT_TRUE(fresh->Vga16Palette().empty());
    EXPECT_TRUE(fresh->Cube256Palette().empty());
    EXPECT_EQ(nullptr, fresh->ScreenDc());
  }
  {
    testsupport::PatternDc source(32, 32);
    // The pattern source owns GDI objects of its own and is still alive at the later count, so the
    // base for this block is taken after it has been made.
    const int withSource = testsupport::CountGdiObjects();
    auto holding = NewBitmapOps::Make();
    ASSERT_TRUE(holding->CaptureFromDc(source.dc(), RECT{0, 0, 32, 32}, 8));
    // Shows that the counter notices a held image; without this, the equality after Destroy could
    // pass with a counter that never moves.
    EXPECT_GT(testsupport::CountGdiObjects(), withSource);
    holding->Destroy();
    // The object itself still exists here, so the drop in the count comes from Destroy and not
    // from its destructor.
    EXPECT_EQ(withSource, testsupport::CountGdiObjects());
  }
  {
    // An object dropped without Destroy releases its resources all the same.
    auto dropped = CapturedPattern();
  }
  // Covers all three blocks together, including the destructors that run on objects already
  // destroyed by hand.
  EXPECT_EQ(before, testsupport::CountGdiObjects());
}

TEST(BitmapCloneTest, CopyOfAnEmptyObjectIsEmptyWithItsOwnScreenDc) {
  auto source = NewBitmapOps::Make();
  auto copy = source->Clone();
  EXPECT_TRUE(copy->PackedDib().empty());
  EXPECT_EQ(nullptr, copy->GetMemoryDc());
  EXPECT_EQ(nullptr, copy->GetBitmapHandle());
  EXPECT_EQ(nullptr, copy->DibBits());
  EXPECT_EQ(static_cast<DWORD>(OBJ_DC), GetObjectType(copy->ScreenDc()));
  // The palettes belong to the object and not to the image, so a copy has them even when there is
  // no image to copy.
  EXPECT_EQ(source->Cube256Palette(), copy->Cube256Palette());
}

TEST(BitmapCloneTest, CopySharesNoResourceAndOutlivesItsSource) {
  auto source = CapturedPattern();
  // Taken while the source is intact; it is the reference for the copy after the source has gone.
  const ByteSet sourceFile = source->ToBmpFileBytes();
  auto copy = source->Clone();

  EXPECT_EQ(source->MonochromePalette(), copy->MonochromePalette());
  EXPECT_EQ(source->Vga16Palette(), copy->Vga16Palette());
  EXPECT_EQ(source->Cube256Palette(), copy->Cube256Palette());
  EXPECT_EQ(source->PackedDib(), copy->PackedDib());
  // Equal bytes at different addresses: the copy has its own storage, and so it does for the
  // device context, bitmap and section below.
  EXPECT_NE(source->PackedDib().data(), copy->PackedDib().data());
  EXPECT_NE(source->GetMemoryDc(), copy->GetMemoryDc());
  EXPECT_NE(source->GetBitmapHandle(), copy->GetBitmapHandle());
  EXPECT_NE(source->DibBits(), copy->DibBits());
  ASSERT_NE(nullptr, copy->DibBits());
  // 32 rows of 32 pixels at 4 bytes each make 4096 bytes.
  EXPECT_EQ(0, std::memcmp(source->DibBits(), copy->DibBits(), 4096));

  source->Destroy();
  source.reset();

  // The copy's own section still holds the pixels, and a capture from its memory device
  // context gives the same image.
  EXPECT_EQ(sourceFile, copy->ToBmpFileBytes());
  EXPECT_EQ(32, copy->GetBitmapWidth());
  auto again = NewBitmapOps::Make();
  // Capturing works only if the copy's bitmap is selected into the copy's memory device context,
  // so this tests the pair together and not just the stored bytes.
  ASSERT_TRUE(again->CaptureFromDc(copy->GetMemoryDc(), RECT{0, 0, 32, 32}, 32));
  EXPECT_EQ(sourceFile, again->ToBmpFileBytes());
}

TEST(BitmapCloneTest, DestroyingTheCopyLeavesTheSourceWorking) {
  // One depth without a palette and two with one, since the palette depths have colour tables to
  // carry over as well.
  for (int bitCount : {32, 8, 1}) {
    auto source = CapturedPattern(bitCount);
    const ByteSet sourceFile = source->ToBmpFileBytes();
    auto copy = source->Clone();
    EXPECT_EQ(sourceFile, copy->ToBmpFileBytes()) << bitCount;
    copy->Destroy();
    copy.reset();
    EXPECT_EQ(static_cast<DWORD>(OBJ_MEMDC), GetObjectType(source->GetMemoryDc())) << bitCount;
    EXPECT_EQ(static_cast<DWORD>(OBJ_BITMAP), GetObjectType(source->GetBitmapHandle())) << bitCount;
    auto again = NewBitmapOps::Make();
    // The second capture uses the same depth as the first. At 8 and 1 bits the colours read back
    // are already palette colours, so mapping them again is expected to give the same file.
    ASSERT_TRUE(again->CaptureFromDc(source->GetMemoryDc(), RECT{0, 0, 32, 32}, bitCount));
    EXPECT_EQ(sourceFile, again->ToBmpFileBytes()) << bitCount;
  }
}

TEST(BitmapCloneTest, CopyReadsPixelForPixelAsItsSourceWhateverItsPackedHeaderSays) {
  using testsupport::MakeBmpFile;
  using testsupport::PutLe;
  // The cast keeps the low eight bits: x = 1, y = 0 gives 213, while x = 0, y = 1 gives 264,
  // stored as 8. In the 32-bit file x counts row bytes, not pixels.
  const auto indices = [](int x, int y) { return static_cast<std::uint8_t>(y * 64 + x * 13 + 200); };
  const auto colours = [](int x, int y) { return testsupport::PatternColour(x, y); };
  const auto loaded = [](ByteSet file) {
    auto object = NewBitmapOps::Make();
    EXPECT_TRUE(object->LoadFromBmpBytes(file));
    return object;
  };
  // The object takes over a real 5 x 3 bitmap, while the packed bytes may describe another depth,
  // lack a palette or be absent. A copy built from those bytes alone could therefore show other
  // pixels than the source.
  const auto attached = [&](const ByteSet& packed) {
    auto object = NewBitmapOps::Make();
    object->AttachBitmap(testsupport::MakeColourBitmap(5, 3, colours), nullptr, packed);
    return object;
  };
  // The return type is deduced as a value, so the caller gets its own bytes although the donor is
  // destroyed on return.
  auto packedOf = [](int width, int height, int bitCount) {
    auto donor = NewBitmapOps::Make();
    donor->CreateBlank(width, height, bitCount);
    return donor->PackedDib();
  };
  ByteSet twoColours = MakeBmpFile(5, 3, 8, indices);
  PutLe(twoColours, 14 + 32, 2, 4);  // biClrUsed
  ByteSet bitFields = MakeBmpFile(5, 3, 32, indices);
  // Offset 16 of the info header, after 14 bytes of file header, holds the compression field. Just
  // that field changes; the rows stay as plain 32-bit pixels.
  PutLe(bitFields, 14 + 16, BI_BITFIELDS, 4);
  ByteSet runLength = MakeBmpFile(5, 3, 8, indices);
  // Again only the field changes, so the rows are not really run-length coded.
  PutLe(runLength, 14 + 16, BI_RLE8, 4);
  // Kept in a named variable because the shortened copy below takes two iterators, and both must
  // come from the same container. The first 40 bytes are the info header without its palette.
  const ByteSet header8 = packedOf(5, 3, 8);
  struct Case {
    const char* source;
    std::unique_ptr<NewBitmapOps> object;
  };
  Case cases[] = {
      {"captured at 8 bits", CapturedPattern(8)},
      {"an 8-bit file naming two colours", loaded(twoColours)},
      {"a 32-bit file naming bit-field masks", loaded(bitFields)},
      {"an 8-bit file said to be run-length coded", loaded(runLength)},
      {"taken over with a 24-bit header", attached(packedOf(5, 3, 24))},
      {"taken over with an 8-bit header and no colour table", attached(ByteSet(header8.begin(), header8.begin() + 40))},
      {"taken over without bytes", attached(ByteSet())},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.source);
    NewBitmapOps& source = *c.object;
    auto copy = source.Clone();
    EXPECT_NE(nullptr, copy->GetBitmapHandle());
    EXPECT_NE(source.GetBitmapHandle(), copy->GetBitmapHandle());
    EXPECT_EQ(source.PackedDib(), copy->PackedDib());
    EXPECT_EQ(source.GetBitmapWidth(), copy->GetBitmapWidth());
    EXPECT_EQ(source.GetBitmapHeight(), copy->GetBitmapHeight());
    EXPECT_EQ(source.GetBitmapBitCount(), copy->GetBitmapBitCount());
    // An object that took over a bitmap keeps no pointer to section bits, and its copy must agree
    // on that, so null is compared with null and not one address with another.
    EXPECT_EQ(source.DibBits() == nullptr, copy->DibBits() == nullptr);
    // Mismatches are summed, each comparison adding 0 or 1, so a wrong copy gives one message with
    // a count instead of up to 1024 messages.
    int differing = 0;
    for (int y = 0; y < source.GetBitmapHeight(); ++y)
      for (int x = 0; x < source.GetBitmapWidth(); ++x) differing += source.GetPixelColor(x, y) != copy->GetPixelColor(x, y);
    EXPECT_EQ(0, differing) << "pixels that read otherwise in the copy";
    EXPECT_EQ(source.GetPixelBytes(), copy->GetPixelBytes());
    // Emptying the copy must not release anything the source still uses; reading a pixel from a
    // lost image would give CLR_INVALID.
    copy->Clear();
    EXPECT_NE(CLR_INVALID, source.GetPixelColor(0, 0)) << "the source keeps its own image";
  }
}
