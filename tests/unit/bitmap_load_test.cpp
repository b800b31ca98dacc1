// Loading the bitmap object from BMP file bytes, files, bitmap handles, a bitmap handed
// over whole and nothing at all, and the system folders.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "bitmap/new_bitmap_ops.h"
#include "support/bmp_reader.h"
#include "support/bmp_writer.h"
#include "support/files.h"
#include "support/gui_resources.h"
#include "support/pattern_dc.h"
#include "support/screen.h"
#include "system/handles.h"

using namespace tarvik;
using testsupport::ColourRefOf;
using testsupport::MakeBmpFile;
using testsupport::PutLe;
using testsupport::WriteFileBytes;

namespace {

// Checks the ways a bitmap object can get an image, from bytes, a file, a bitmap handle, a blank
// size or a bitmap handed over whole, and then the lookup of system folders. Tests of replacement
// and refusal start from an object that already holds an image, so that a leftover of the old one
// shows. Test files are built from a function of row byte and row, and what the object packs is
// compared with such a file less its first 14 bytes. Tables of cases carry the boundary values,
// with the expected sizes written out as sums.
std::uint8_t PatternByte(int x, int y) { return static_cast<std::uint8_t>(x * 7 + y * 31 + 1); }

// An object that holds a captured image, so a refusal can be seen to empty it.
std::unique_ptr<NewBitmapOps> HoldingAnImage() {
  // The source exists only during the capture, so the object returned stands on its own resources.
  testsupport::PatternDc source(8, 8);
  auto object = NewBitmapOps::Make();
  EXPECT_TRUE(object->CaptureFromDc(source.dc(), RECT{0, 0, 8, 8}, 32));
  return object;
}

// Looks at both sides of the object, the packed bytes and the GDI handles, since a refusal that
// dropped only one of them would leave the two disagreeing.
void ExpectEmpty(NewBitmapOps& object) {
  EXPECT_TRUE(object.PackedDib().empty());
  EXPECT_EQ(nullptr, object.GetBitmapHandle());
  EXPECT_EQ(nullptr, object.GetMemoryDc());
  EXPECT_EQ(nullptr, object.DibBits());
  EXPECT_EQ(0, object.GetWidth());
}

// The layout the queries rely on: the pixel area lies inside the packed bitmap.
void ExpectConsistent(NewBitmapOps& object) {
  // Signed 64-bit, so that the sum of header, palette and pixel sizes below can neither overflow
  // nor turn a negative size into a huge one.
  const std::int64_t size = static_cast<std::int64_t>(object.PackedDib().size());
  EXPECT_GE(object.GetPixelDataSize(), 0);
  // 40 is the length of the plain info header; the palette and then the rows follow it, and
  // together they may not pass the end of the bytes.
  EXPECT_LE(40 + object.GetPaletteSize() + static_cast<std::int64_t>(object.GetPixelDataSize()), size);
  EXPECT_EQ(static_cast<std::size_t>(object.GetPixelDataSize()), object.GetPixelBytes().size());
  EXPECT_EQ(object.PackedDib().size() + 14, object.ToBmpFileBytes().size());
}

// What a loaded object keeps to: it reports the size and depth of its pixels, as does a
// copy of it, and its own file bytes load again to the same object.
void ExpectDescribesItsPixels(NewBitmapOps& object) {
  BITMAP section{};
  ASSERT_TRUE(GetObjectA(object.GetBitmapHandle(), sizeof section, &section));
  EXPECT_EQ(section.bmWidth, object.GetWidth());
  EXPECT_EQ(section.bmHeight, object.GetHeight());
  EXPECT_EQ(section.bmBitsPixel, object.GetBitCount());
  EXPECT_EQ(section.bmWidthBytes, object.GetRowStride());
  EXPECT_EQ(section.bmWidth, object.Clone()->GetWidth());
  auto again = NewBitmapOps::Make();
  EXPECT_TRUE(again->LoadFromBmpBytes(object.ToBmpFileBytes()));
  EXPECT_EQ(object.PackedDib(), again->PackedDib());
}

std::string TemporaryFile(const char* prefix) {
  char folder[MAX_PATH] = {};
  char path[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  // With 0 as the number, the system picks an unused name and also creates an empty file under it,
  // so the caller has to delete the file.
  GetTempFileNameA(folder, prefix, 0, path);
  return path;
}

}  // namespace

TEST(LoadFromBmpBytesTest, KeepsTheFilesHeaderPaletteAndRowsAndShowsThemInTheSection) {
  struct Case {
    int width, height, bitCount;
  };
  const Case cases[] = {{3, 2, 24}, {5, 4, 32}, {7, 3, 16}, {9, 5, 8}, {13, 2, 4}, {33, 3, 1}, {1, 1, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.bitCount);
    const ByteSet file = MakeBmpFile(c.width, c.height, c.bitCount, PatternByte);
    auto object = HoldingAnImage();
    const HBITMAP previous = object->GetBitmapHandle();
    ASSERT_TRUE(object->LoadFromBmpBytes(file));
    EXPECT_EQ(0u, GetObjectType(previous));
    EXPECT_FALSE(object->PixelsDirty());
    EXPECT_EQ(ByteSet(file.begin() + 14, file.end()), object->PackedDib());
    // Loading and writing back give the same file, resolution and palette included.
    EXPECT_EQ(file, object->ToBmpFileBytes());
    EXPECT_EQ(c.width, object->GetBitmapWidth());
    EXPECT_EQ(c.height, object->GetBitmapHeight());
    EXPECT_EQ(c.bitCount, object->GetBitmapBitCount());
    ASSERT_NE(nullptr, object->DibBits());
    const std::size_t pixels = testsupport::RowStride(c.width, c.bitCount) * c.height;
    EXPECT_EQ(ByteSet(file.end() - pixels, file.end()), object->GetPixelBytes());
    // The section holds the file's rows.
    EXPECT_EQ(0, std::memcmp(object->DibBits(), &*(file.end() - pixels), pixels));
    ExpectDescribesItsPixels(*object);
  }
}

TEST(LoadFromBmpBytesTest, ThreeByTwoAtTwentyFourBitsShowsItsColoursByPixel) {
  // Row bytes blue, green, red; the file stores the bottom row first.
  const ByteSet file = MakeBmpFile(3, 2, 24, [](int x, int y) { return static_cast<std::uint8_t>(16 * y + x); });
  // 14 bytes of file header, 40 of info header and two rows of 12.
  ASSERT_EQ(78u, file.size());
  auto object = NewBitmapOps::Make();
  ASSERT_TRUE(object->LoadFromBmpBytes(file));
  EXPECT_EQ(24u, object->GetPixelBytes().size());
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      // Three bytes a pixel, so pixel 2, 1 starts at value 16 + 6 = 22 and reads blue 22, green
      // 23, red 24. Here y counts from the top, although the file starts with the bottom row.
      const int b = 16 * y + 3 * x;
      EXPECT_EQ(RGB(b + 2, b + 1, b), object->GetPixelColor(x, y)) << x << "," << y;
    }
}

TEST(LoadFromBmpBytesTest, PaletteImagesShowTheirIndicesThroughTheBuiltInPalette) {
  // Every index is 249, red in the class's 256-colour palette; the file's own entry 249
  // is another colour, and it is what the file bytes keep.
  const ByteSet file = MakeBmpFile(4, 4, 8, [](int, int) { return std::uint8_t{249}; });
  auto object = NewBitmapOps::Make();
  ASSERT_TRUE(object->LoadFromBmpBytes(file));
  EXPECT_EQ(RGB(255, 0, 0), object->GetPixelColor(2, 1));
  // The palette starts at byte 54, after 14 + 40 header bytes, and has 256 entries of 4 bytes.
  EXPECT_EQ(ByteSet(file.begin() + 54, file.begin() + 54 + 1024), ByteSet(object->GetPalettePointer(),
                                                                          object->GetPalettePointer() + 1024));
  // Makes sure that the two palettes differ; if they were equal, the red pixel above would not
  // tell which one was used.
  EXPECT_NE(object->Cube256Palette(), ByteSet(file.begin() + 54, file.begin() + 54 + 1024));
}

TEST(LoadFromBmpBytesTest, RefusesInputThatDoesNotHoldTheImageItNames) {
  const ByteSet good = MakeBmpFile(3, 2, 24, PatternByte);
  auto with = [&](std::size_t offset, std::uint32_t value, int length) {
    ByteSet bytes = good;
    PutLe(bytes, offset, value, length);
    return bytes;
  };
  // One pixel at 32 bits: 58 bytes.
  auto onePixelWith = [](std::size_t offset, std::uint32_t value) {
    ByteSet bytes = MakeBmpFile(1, 1, 32, PatternByte);
    PutLe(bytes, offset, value, 4);
    return bytes;
  };
  struct Case {
    const char* what;
    ByteSet bytes;
  };
  const Case cases[] = {
      {"no bytes", ByteSet()},
      {"headers alone", ByteSet(good.begin(), good.begin() + 54)},
      {"one byte short", ByteSet(good.begin(), good.end() - 1)},
      {"zero width", with(18, 0, 2)},
      {"zero width, high half set", with(18, 0x00010000, 4)},
      {"zero height", with(22, 0, 2)},
      {"bit count 0", with(28, 0, 2)},
      {"bit count 2", with(28, 2, 2)},
      {"bit count 15", with(28, 15, 2)},
      {"bit count 64", with(28, 64, 2)},
      {"bit count 65535", with(28, 0xFFFF, 2)},
      // The low halves fit the bytes, but the header the queries read names more rows.
      {"width beyond 16 bits", with(18, 0x00010003, 4)},
      {"negative width", with(18, 0xFFFF0003, 4)},
      {"negative height", with(22, 0xFFFF0002, 4)},
      {"two planes", with(26, 2, 2)},
      {"no planes", with(26, 0, 2)},
      {"8 bits without the palette", with(28, 8, 2)},
      // Sizes whose 32-bit products wrap to the few bytes there are.
      {"width wrapping the row", onePixelWith(18, 0x40000001)},
      {"height wrapping the rows", onePixelWith(22, 0x40000001)},
      // An info header longer than all the bytes after the file header.
      {"info header of 1 GB", with(14, 0x40000000, 4)},
      {"info header one byte too long", with(14, 65, 4)},
  };
  // A huge image named by a few bytes is refused before anything is made for it.
  ByteSet huge = good;
  PutLe(huge, 18, 0xFFFF, 4);
  PutLe(huge, 22, 0xFFFF, 4);
  PutLe(huge, 28, 32, 2);
  for (const Case& c : cases) {
    auto object = HoldingAnImage();
    EXPECT_FALSE(object->LoadFromBmpBytes(c.bytes)) << c.what;
    ExpectEmpty(*object);
  }
  auto object = HoldingAnImage();
  EXPECT_FALSE(object->LoadFromBmpBytes(huge));
  ExpectEmpty(*object);
}

TEST(LoadFromBmpBytesTest, KeepsOnlyAHeaderThatNamesTheImageItLoaded) {
  // A 2 x 2 file at 24 bits (70 bytes), then 56 more bytes: the last 56, which become the
  // packed bitmap, hold an info header of their own and 16 bytes, as many as the file's
  // rows take.
  const ByteSet file = MakeBmpFile(2, 2, 24, PatternByte);
  auto followedBy = [&](std::uint32_t width, std::uint32_t height, std::uint32_t planes, std::uint32_t bitCount) {
    ByteSet bytes = file;
    bytes.resize(file.size() + 56);
    std::copy(file.begin() + 14, file.end(), bytes.begin() + file.size());
    PutLe(bytes, file.size() + 4, width, 4);
    PutLe(bytes, file.size() + 8, height, 4);
    PutLe(bytes, file.size() + 12, planes, 2);
    PutLe(bytes, file.size() + 14, bitCount, 2);
    return bytes;
  };
  struct Case {
    const char* what;
    std::uint32_t width, height, planes, bitCount;
  };
  const Case refused[] = {
      {"20000 x 20000 at 0 bits", 20000, 20000, 1, 0},
      {"the same size at 0 bits", 2, 2, 1, 0},
      {"the same size without planes", 2, 2, 0, 24},
      {"the same size in two planes", 2, 2, 2, 24},
      {"1 x 4 at 24 bits: as many row bytes", 1, 4, 1, 24},
      {"4 x 2 at 16 bits: as many row bytes", 4, 2, 1, 16},
      {"a width whose low half is the file's", 0x10002, 2, 1, 24},
  };
  for (const Case& c : refused) {
    auto object = HoldingAnImage();
    EXPECT_FALSE(object->LoadFromBmpBytes(followedBy(c.width, c.height, c.planes, c.bitCount))) << c.what;
    ExpectEmpty(*object);
  }
  // A header of the same image is kept, whatever stands before it.
  const ByteSet same = followedBy(2, 2, 1, 24);
  auto object = NewBitmapOps::Make();
  ASSERT_TRUE(object->LoadFromBmpBytes(same));
  EXPECT_EQ(ByteSet(same.end() - 56, same.end()), object->PackedDib());
  ExpectDescribesItsPixels(*object);
}

TEST(LoadFromBmpBytesTest, EveryTruncationIsRefused) {
  for (int bitCount : {1, 8, 32}) {
    const ByteSet good = MakeBmpFile(5, 3, bitCount, PatternByte);
    // One object serves all lengths, so the full load at the end also shows that a long run of
    // refusals leaves it usable.
    auto object = NewBitmapOps::Make();
    for (std::size_t length = 0; length < good.size(); ++length) {
      ASSERT_FALSE(object->LoadFromBmpBytes(ByteSet(good.begin(), good.begin() + length))) << bitCount << " " << length;
      ASSERT_TRUE(object->PackedDib().empty());
    }
    // Without this, a loader that refuses everything would pass the loop.
    EXPECT_TRUE(object->LoadFromBmpBytes(good));
  }
}

TEST(LoadFromBmpBytesTest, CorruptHeadersNeverLeadReadersOutsideTheBytes) {
  // Random values in the file and info headers and the first palette bytes. Whatever is
  // accepted must keep the pixel area inside the packed bitmap.
  const ByteSet good = MakeBmpFile(6, 4, 8, PatternByte);
  std::uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  int accepted = 0;
  auto object = NewBitmapOps::Make();
  for (int round = 0; round < 3000; ++round) {
    ByteSet bytes = good;
    const int changes = 1 + static_cast<int>(next() % 4);
    for (int i = 0; i < changes; ++i) bytes[next() % 64] = static_cast<std::uint8_t>(next());
    if (next() % 4 == 0) bytes.resize(next() % bytes.size());
    if (object->LoadFromBmpBytes(bytes)) {
      ++accepted;
      ExpectConsistent(*object);
      ExpectDescribesItsPixels(*object);
      EXPECT_EQ(0xFFFFFFFFu, object->GetPixelColor(-1, 0));
    } else {
      ASSERT_TRUE(object->PackedDib().empty());
    }
  }
  EXPECT_GT(accepted, 0);
}

TEST(LoadFromBitmapHandleTest, CopiesTheBitmapAtItsOwnOrTheGivenBitCount) {
  const auto pattern = [](int x, int y) { return testsupport::PatternColour(x, y); };
  // The wrapper keeps ownership and deletes the bitmap at the end; the raw handle below is only
  // lent to the loader.
  const GdiObject<HBITMAP> owned(testsupport::MakeColourBitmap(20, 10, pattern));
  HBITMAP source = owned.get();
  ASSERT_NE(nullptr, source);
  struct Case {
    Optional<int> bitCount;
    int expected;
  };
  // No bit count and a bit count of 0 both mean the depth of the bitmap itself, which is 32 here.
  const Case cases[] = {{{}, 32}, {0, 32}, {32, 32}, {24, 24}, {16, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    auto object = HoldingAnImage();
    ASSERT_TRUE(object->LoadFromBitmapHandle(source, c.bitCount));
    EXPECT_EQ(20, object->GetWidth());
    EXPECT_EQ(10, object->GetHeight());
    EXPECT_EQ(c.expected, object->GetBitCount());
    EXPECT_EQ(c.expected, object->GetBitmapBitCount());
    EXPECT_FALSE(object->PixelsDirty());
    // Exact colours are compared from 24 bits up, because 16 bits cannot hold eight bits for each
    // channel. The pattern has red in its high byte and a COLORREF has it in the low one, hence
    // the conversion.
    if (c.expected >= 24) {
      for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(ColourRefOf(pattern(x, y)), object->GetPixelColor(x, y)) << x << "," << y;
    }
    if (c.expected == 32) {
      // Reads the colours from the file bytes as well, so the packed rows are checked and not only
      // what the memory device context shows.
      const ByteSet file = object->ToBmpFileBytes();
      EXPECT_EQ(pattern(19, 9), testsupport::PixelOf32BitBmp(file, 19, 9));
      EXPECT_EQ(pattern(0, 0), testsupport::PixelOf32BitBmp(file, 0, 0));
    }
  }
  // The bitmap stays the caller's, free to be selected again.
  EXPECT_EQ(static_cast<DWORD>(OBJ_BITMAP), GetObjectType(source));
  // A bitmap can be selected into one device context at a time, so selecting it here succeeds only
  // if the loader has let go of it.
  const MemoryDc dc(nullptr);
  EXPECT_NE(nullptr, SelectObject(dc.get(), source));
}

TEST(LoadFromBitmapHandleTest, PaletteDepthsMapColoursOntoTheBuiltInPalettes) {
  const GdiObject<HBITMAP> owned(testsupport::MakeColourBitmap(8, 2, [](int x, int y) {
    return y == 0 ? 0xFF0000u : x < 4 ? 0xFFFFFFu : 0x000000u;
  }));
  HBITMAP source = owned.get();
  struct Case {
    int bitCount;
    std::uint8_t topRowByte, bottomLeftByte;
  };
  // 8 bits: red is entry 249 and white 255 of the cube palette. 1 bit: red is nearer
  // black than white; the bottom row is 4 white and 4 black pixels.
  const Case cases[] = {{8, 249, 255}, {1, 0x00, 0xF0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bitCount);
    auto object = NewBitmapOps::Make();
    ASSERT_TRUE(object->LoadFromBitmapHandle(source, c.bitCount));
    EXPECT_EQ(c.bitCount, object->GetBitCount());
    // At 1 bit the leftmost pixel is the highest bit of its byte, so four white pixels followed by
    // four black ones read 0xF0.
    const ByteSet rows = object->GetPixelBytes();
    const std::size_t stride = static_cast<std::size_t>(object->GetRowStride());
    // Eight pixels take 8 bytes a row at 8 bits; at 1 bit they take one byte, padded to 4. The top
    // row is the second one stored, so it begins at the stride.
    ASSERT_EQ(2 * stride, rows.size());
    EXPECT_EQ(c.bottomLeftByte, rows[0]);  // the bottom row comes first
    EXPECT_EQ(c.topRowByte, rows[stride]);
  }
}

TEST(LoadFromBitmapHandleTest, RefusesWhatIsNoBitmapOrCannotBeReadAndUnsupportedBitCounts) {
  const GdiObject<HBITMAP> owned(testsupport::MakeColourBitmap(4, 4, [](int, int) { return 0x123456u; }));
  HBITMAP source = owned.get();
  const GdiObject<HBRUSH> ownedBrush(CreateSolidBrush(RGB(1, 2, 3)));
  // A valid GDI handle of the wrong kind, which a mere test for null would let through.
  HBRUSH brush = ownedBrush.get();
  struct Case {
    const char* what;
    HBITMAP bitmap;
    Optional<int> bitCount;
  };
  const Case cases[] = {
      {"no handle", nullptr, {}},
      {"a brush", reinterpret_cast<HBITMAP>(brush), {}},
      {"bit count 2", source, 2},
      {"bit count 33", source, 33},
  };
  for (const Case& c : cases) {
    auto object = HoldingAnImage();
    EXPECT_FALSE(object->LoadFromBitmapHandle(c.bitmap, c.bitCount)) << c.what;
    ExpectEmpty(*object);
  }
  // A bitmap that another device context holds cannot be read this way.
  testsupport::PatternDc held(4, 4);
  auto object = HoldingAnImage();
  EXPECT_FALSE(object->LoadFromBitmapHandle(held.bitmap()));
  ExpectEmpty(*object);
  // The refusal must leave the other device context as it was, with its bitmap still selected.
  EXPECT_EQ(held.bitmap(), GetCurrentObject(held.dc(), OBJ_BITMAP));
  // The refused bit counts must not have cost the caller the bitmap.
  EXPECT_EQ(static_cast<DWORD>(OBJ_BITMAP), GetObjectType(source));
}

// The result has the depth of the display and not that of the file, and an 8-bit file shows the
// colours of its own palette. Loading from bytes differs on both points: it keeps the file's depth
// and shows indices through the built-in palette.
TEST(LoadFromFileTest, ReadsBmpFilesAtTheDisplaysDepth) {
  const int displayBits = testsupport::ScreenBitsPerPixel();
  struct Case {
    int bitCount;
  };
  for (const Case& c : {Case{24}, Case{8}, Case{32}}) {
    SCOPED_TRACE(c.bitCount);
    // 24 and 32 bits: row bytes x * 10 + y; 8 bits: every index 250, green in the file's
    // own palette entry 250 of MakeBmpFile (blue 250, green 5, red 125).
    const ByteSet bmp = c.bitCount == 8 ? MakeBmpFile(6, 3, 8, [](int, int) { return std::uint8_t{250}; })
                                        : MakeBmpFile(6, 3, c.bitCount, [](int x, int y) {
                                            return static_cast<std::uint8_t>(x * 10 + y);
                                          });
    const std::string path = TemporaryFile("tlf");
    ASSERT_TRUE(WriteFileBytes(path, bmp));
    auto object = HoldingAnImage();
    // EXPECT and not ASSERT, so that the temporary file is deleted even when loading fails.
    EXPECT_TRUE(object->LoadFromFile(path));
    DeleteFileA(path.c_str());
    EXPECT_EQ(6, object->GetWidth());
    EXPECT_EQ(3, object->GetHeight());
    EXPECT_EQ(displayBits, object->GetBitCount());
    // A display below 24 bits rounds the colours, so only size and depth are checked there.
    if (displayBits < 24) continue;
    if (c.bitCount == 24) {
      // Pixel 0, 1 takes row bytes 0, 1 and 2 of row 1, which are 1, 11 and 21 for blue, green and
      // red.
      EXPECT_EQ(RGB(2 * 10 + 1, 1 * 10 + 1, 0 * 10 + 1), object->GetPixelColor(0, 1));
    } else if (c.bitCount == 8) {
      // The file's palette gives the colour here: it was read as a file.
      EXPECT_EQ(RGB(125, 5, 250), object->GetPixelColor(3, 2));
    }
  }
}

TEST(LoadFromFileTest, FilesThatAreNoBitmapGiveNothing) {
  const std::string text = TemporaryFile("tlf");
  ASSERT_TRUE(WriteFileBytes(text, ByteSet{'n', 'o', 't', ' ', 'a', ' ', 'b', 'm', 'p'}));
  // Derived from the name of a file that exists, so the folder is valid and only the file is
  // absent.
  const std::string missing = text + ".missing";
  for (const std::string& path : {text, missing, std::string()}) {
    auto object = HoldingAnImage();
    EXPECT_FALSE(object->LoadFromFile(path)) << path;
    ExpectEmpty(*object);
  }
  DeleteFileA(text.c_str());
}

TEST(CreateBlankTest, ZeroPixelsWithTheBuiltInPaletteOrARefusal) {
  struct Case {
    std::int32_t width, height;
    int bitCount;
    bool made;
    std::size_t packed;
    bool section;
  };
  // Packed sizes are header + palette + padded rows: 5 x 5 at 1 bit is 40 + 8 + 5 * 4 = 68. A zero
  // width or height succeeds with header and palette but no section, whereas negative sizes,
  // unsupported bit counts and a size too large are refused and leave no bytes.
  const Case cases[] = {
      {2, 2, 8, true, 40 + 1024 + 8, true}, {3, 2, 24, true, 64, true},    {5, 5, 1, true, 40 + 8 + 20, true},
      {4, 1, 4, true, 40 + 64 + 4, true},   {0, 5, 32, true, 40, false},   {7, 0, 8, true, 40 + 1024, false},
      {-1, 2, 32, false, 0, false},         {2, -1, 32, false, 0, false},  {2, 2, 3, false, 0, false},
      {2, 2, 0, false, 0, false},           {INT32_MAX, 2, 32, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.bitCount);
    auto object = HoldingAnImage();
    // The old bitmap must go in every case, refusals included.
    const HBITMAP previous = object->GetBitmapHandle();
    EXPECT_EQ(c.made, object->CreateBlank(c.width, c.height, c.bitCount));
    EXPECT_EQ(0u, GetObjectType(previous));
    EXPECT_EQ(c.packed, object->PackedDib().size());
    EXPECT_EQ(c.section, object->GetBitmapHandle() != nullptr);
    EXPECT_EQ(c.section, object->DibBits() != nullptr);
    if (!c.section) {
      EXPECT_EQ(nullptr, object->PreviousObject());
    }
    if (!c.made) continue;
    const ByteSet rows = object->GetPixelBytes();
    // For an image with a zero side both byte sets are empty and the comparison holds.
    EXPECT_EQ(ByteSet(rows.size(), 0), rows);
    const ByteSet* palette = c.bitCount == 8 ? &object->Cube256Palette()
                             : c.bitCount == 4 ? &object->Vga16Palette()
                             : c.bitCount == 1 ? &object->MonochromePalette()
                                               : nullptr;
    // Depths above 8 bits have no palette, so there is nothing to compare.
    if (palette) {
      EXPECT_EQ(*palette, ByteSet(object->GetPalettePointer(), object->GetPalettePointer() + palette->size()));
    }
    // Without a section the pointer is null, so memory may be compared only when one was made.
    if (c.section) {
      EXPECT_EQ(0, std::memcmp(object->DibBits(), ByteSet(rows.size(), 0).data(), rows.size()));
    }
  }
}

TEST(AttachBitmapTest, TakesTheBitmapOverAndKeepsTheBytesAsGiven) {
  // The donor only supplies well-formed bytes, a header and 3 rows of 12 zero bytes; its own
  // bitmap plays no part.
  auto donor = NewBitmapOps::Make();
  ASSERT_TRUE(donor->CreateBlank(4, 3, 24));
  const ByteSet packed = donor->PackedDib();
  // Held as a raw handle on purpose: the object takes ownership, and a GdiObject wrapper would
  // delete the same bitmap a second time.
  HBITMAP bitmap = testsupport::MakeColourBitmap(4, 3, [](int, int) { return 0x00FF00u; });

  auto object = HoldingAnImage();
  const HDC screen = object->ScreenDc();
  object->AttachBitmap(bitmap, screen, packed);
  EXPECT_EQ(bitmap, object->GetBitmapHandle());
  EXPECT_EQ(packed, object->PackedDib());
  EXPECT_EQ(nullptr, object->DibBits());
  EXPECT_FALSE(object->PixelsDirty());
  ASSERT_NE(nullptr, object->GetMemoryDc());
  // Reading and writing pixels goes through the memory device context, so the bitmap has to be the
  // one selected there.
  EXPECT_EQ(bitmap, GetCurrentObject(object->GetMemoryDc(), OBJ_BITMAP));
  // The section's green shows through the memory device context, but the packed rows
  // keep the zeros they were given.
  EXPECT_EQ(RGB(0, 255, 0), object->GetPixelColor(1, 1));
  // The object keeps no pointer to the bits of a bitmap it took over, and neither this call nor
  // the pixel written below may change the packed rows.
  object->SyncPixels();
  EXPECT_EQ(packed, object->PackedDib());
  EXPECT_TRUE(object->SetPixelColor(0, 0, RGB(1, 2, 3)));
  // The last 36 bytes are the three rows of 12, still as they were given although a pixel has been
  // set.
  EXPECT_EQ(ByteSet(packed.end() - 36, packed.end()), object->GetPixelBytes());

  // The object owns the bitmap now.
  object->Clear();
  EXPECT_EQ(0u, GetObjectType(bitmap));
}

TEST(AttachBitmapTest, TheObjectsOwnBytesCanBeGivenBack) {
  auto object = NewBitmapOps::Make();
  ASSERT_TRUE(object->LoadFromBmpBytes(MakeBmpFile(3, 2, 24, PatternByte)));
  // A copy, because the object's own bytes are about to be passed in and replaced.
  const ByteSet own = object->PackedDib();
  HBITMAP bitmap = testsupport::MakeColourBitmap(3, 2, [](int, int) { return 0x0000FFu; });
  // The argument is the object's own storage. Emptying the object before taking the bytes over
  // would lose them.
  object->AttachBitmap(bitmap, nullptr, object->PackedDib());
  EXPECT_EQ(own, object->PackedDib());
  EXPECT_EQ(bitmap, object->GetBitmapHandle());
  EXPECT_EQ(RGB(0, 0, 255), object->GetPixelColor(2, 1));
}

TEST(AttachBitmapTest, NothingToAttachLeavesNothingBehind) {
  auto warmUp = HoldingAnImage();
  // The first capture makes the system create objects of its own; doing it before the count keeps
  // them out of the comparison.
  warmUp.reset();
  const int before = testsupport::CountGdiObjects();
  // Repeated so that one object lost in each round adds up to 20 in the count.
  for (int i = 0; i < 20; ++i) {
    auto object = NewBitmapOps::Make();
    object->AttachBitmap(nullptr, nullptr, ByteSet());
    ExpectEmpty(*object);
    // After attaching nothing, the object must still accept an image.
    EXPECT_TRUE(object->CreateBlank(2, 2, 32));
    object->Clear();
  }
  EXPECT_EQ(before, testsupport::CountGdiObjects());
}

TEST(AttachBitmapTest, BytesShorterThanTheirHeaderSaysAreNeverReadBeyond) {
  auto donor = NewBitmapOps::Make();
  ASSERT_TRUE(donor->CreateBlank(16, 16, 32));
  // The full bytes would be 40 + 16 * 16 * 4 = 1064 long; only the first 60 are kept, while the
  // header goes on naming all 16 rows.
  const ByteSet shortBytes(donor->PackedDib().begin(), donor->PackedDib().begin() + 60);
  auto object = NewBitmapOps::Make();
  object->AttachBitmap(testsupport::MakeColourBitmap(16, 16, [](int, int) { return 0u; }), nullptr, shortBytes);
  // 40 header bytes, then 20 of the 1024 bytes of rows the header names.
  EXPECT_EQ(20u, object->GetPixelBytes().size());
  // The file is 14 + 60 = 74 bytes long: it follows the bytes present, not the size in the header.
  EXPECT_EQ(14 + shortBytes.size(), object->ToBmpFileBytes().size());
}

TEST(GetSpecialFolderTest, EachKindNamesItsOwnFolderWithOneSeparator) {
  // What the system itself answers for each kind, with one "\" added.
  const auto withSeparator = [](Text path) {
    // An empty path stays empty, so a folder that cannot be found is not turned into a lone
    // separator.
    if (path.empty()) return path;
    if (path.back() != '\\') path += '\\';
    return path;
  };
  // The last argument, FALSE, asks the system not to create a folder that does not exist. A
  // failure gives an empty text, which is then what the function under test must give too.
  const auto shell = [&](int csidl) {
    char path[MAX_PATH + 1] = {};
    if (!SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE)) return Text();
    return withSeparator(path);
  };
  // One buffer serves three calls, and each answer is copied into a Text before the next call
  // overwrites it.
  char buffer[MAX_PATH + 1] = {};
  GetWindowsDirectoryA(buffer, MAX_PATH);
  const Text windows = withSeparator(buffer);
  GetSystemDirectoryA(buffer, MAX_PATH);
  const Text system = withSeparator(buffer);
  GetTempPathA(MAX_PATH, buffer);
  const Text temp = withSeparator(buffer);
  struct Case {
    Optional<int> kind;
    Text expected;
  };
  // Kind 0 and no kind at all both give the desktop folder, like kind 3. Values outside 0 to 13,
  // and 13 itself, give an empty text.
  const Case cases[] = {
      {1, shell(CSIDL_PERSONAL)},         {2, shell(CSIDL_FAVORITES)},     {3, shell(CSIDL_DESKTOPDIRECTORY)},
      {0, shell(CSIDL_DESKTOPDIRECTORY)}, {{}, shell(CSIDL_DESKTOPDIRECTORY)},
      {4, shell(CSIDL_FONTS)},            {5, shell(CSIDL_STARTMENU)},     {6, shell(CSIDL_PROGRAMS)},
      {7, shell(CSIDL_STARTUP)},          {8, shell(CSIDL_APPDATA)},       {9, windows},
      {10, system},                       {11, temp},                      {12, shell(CSIDL_INTERNET_CACHE)},
      {13, Text()},                       {-1, Text()},                    {100, Text()},
      {INT32_MIN, Text()},
  };
  for (const Case& c : cases) {
    const Text folder = NewBitmapOps::GetSpecialFolder(c.kind);
    EXPECT_EQ(c.expected, folder) << c.kind.value_or(-999);
    // A second separator would stand just before the last character. The length test keeps the
    // index from going below zero for an empty answer.
    if (folder.size() >= 2) {
      EXPECT_NE('\\', folder[folder.size() - 2]) << c.kind.value_or(-999);
    }
  }
  // The kinds that lie side by side name different folders here, so a mix-up shows.
  for (const auto& pair : {std::pair<int, int>{1, 2}, {5, 6}, {9, 10}, {3, 4}}) {
    EXPECT_NE(NewBitmapOps::GetSpecialFolder(pair.first), NewBitmapOps::GetSpecialFolder(pair.second))
        << pair.first << " " << pair.second;
  }
}

TEST(GetSpecialFolderTest, ASeparatorIsAddedOnlyWhenTheLastCharacterIsNoneInCodePage936) {
  // The temporary folder follows TMP. 0x80 is a character of its own in code page 936
  // (the euro sign), so "\" after it is a separator; 0x81 0x5C is one character whose
  // second byte looks like one, so the system adds a real one after it.
  struct Case {
    const char* tmp;
    const char* expected;
  };
  // The second row already ends in a separator and must not gain another. The last row ends in a
  // two-byte character whose second byte is no backslash, the plain case to set beside the third.
  const Case cases[] = {
      {"C:\\a\x80", "C:\\a\x80\\"},
      {"C:\\a\x80\\", "C:\\a\x80\\"},
      {"C:\\a\x81\x5C", "C:\\a\x81\x5C\\"},
      {"C:\\a\xB0\xA1", "C:\\a\xB0\xA1\\"},
  };
  // 32767 characters are the most an environment variable can hold, so the old value fits together
  // with its closing zero.
  char saved[32768] = {};
  const DWORD had = GetEnvironmentVariableA("TMP", saved, sizeof saved);
  for (const Case& c : cases) {
    ASSERT_TRUE(SetEnvironmentVariableA("TMP", c.tmp));
    char system[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, system);
    // The system's answer is checked first, so a machine with another code page fails here and is
    // not mistaken for an error in the function.
    ASSERT_EQ(Text(c.expected), Text(system)) << "the system's own answer for " << c.tmp;
    EXPECT_EQ(Text(c.expected), NewBitmapOps::GetSpecialFolder(11)) << c.tmp;
  }
  // A length of 0 means that no value was saved, and passing null then removes the variable again.
  SetEnvironmentVariableA("TMP", had ? saved : nullptr);
}
