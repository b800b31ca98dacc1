// Pictures as the picture boxes show them: the program's stored pictures pixel for pixel
// as before Windows decoded them, BMP bytes as the program makes them, and bytes that
// are no picture.
#include "system/image_decode.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "inspector/snapshot.h"
#include "support/bmp_writer.h"
#include "support/picture_decoding.h"
#include "support/solid_window.h"
#include "system/runtime.h"

namespace tarvik {
namespace {

class ImageDecodeTest : public testsupport::PictureDecodingTest {
 protected:
  // The pixels a picture box would show, or false.
  bool Shown(const ByteSet& bytes, int fitWidth, int fitHeight, DecodedImage& image) {
    if (!Decode(bytes, fitWidth, fitHeight, image)) return false;
    EXPECT_EQ(image.pixels.size(), static_cast<std::size_t>(image.width) * image.height);
    ComposeOverWhite(image);
    return true;
  }
};

// FNV-1a over the size and the shown pixels.
std::uint64_t Digest(const DecodedImage& image) {
  std::uint64_t v = 1469598103934665603ull;
  auto add = [&v](std::uint32_t x) {
    for (int i = 0; i < 4; ++i) {
      v ^= (x >> (8 * i)) & 0xFF;
      v *= 1099511628211ull;
    }
  };
  add(static_cast<std::uint32_t>(image.width));
  add(static_cast<std::uint32_t>(image.height));
  for (std::uint32_t p : image.pixels) add(p);
  return v;
}

// Recorded from the program's own decoder before Windows took over, which gave the same
// digests in the same run.
TEST_F(ImageDecodeTest, EveryStoredPictureShowsAsBefore) {
  const struct {
    const char* name;
    int fitWidth, fitHeight;  // the room given; icons choose their image by it
    int width, height;
    std::uint64_t digest;
  } cases[] = {
      {"APP_ICON", 0, 0, 256, 256, 0xe1cfd145f7abaa50ull},
      {"APP_ICON", 256, 256, 256, 256, 0xe1cfd145f7abaa50ull},
      {"APP_ICON", 128, 128, 128, 128, 0xbd10cc0e6ff3f18full},
      {"APP_ICON", 96, 96, 96, 96, 0x2ef5cfa972b8408bull},
      {"APP_ICON", 72, 72, 72, 72, 0xc745a6357a8d2269ull},
      {"APP_ICON", 64, 64, 64, 64, 0x9c10db7b7d7d30daull},
      {"APP_ICON", 48, 48, 48, 48, 0x14301f08d1466f9full},
      {"APP_ICON", 32, 32, 32, 32, 0xdfec03ff9824a20eull},
      {"APP_ICON", 24, 24, 24, 24, 0x18b980292837c784ull},
      {"APP_ICON", 16, 16, 16, 16, 0xee93afe5f975cda5ull},
      {"APP_ICON", 10, 10, 16, 16, 0xee93afe5f975cda5ull},  // none fits: the smallest
      {"APP_ICON", 100, 50, 48, 48, 0x14301f08d1466f9full},
      {"PROCESS_MANAGER_ICON", 0, 0, 128, 128, 0x317b4a8db058d684ull},
      {"PIC_PROCESS_NAME", 29, 28, 16, 16, 0x0d65f4a7858144ceull},
      {"PIC_PROCESS_MANAGER", 28, 29, 32, 32, 0xa0982d9499190171ull},
      {"PIC_MODIFY_TITLE", 29, 29, 16, 14, 0xe9a7fff688cad846ull},
      {"PIC_PROCESS_ICON", 298, 83, 29, 32, 0x4c036283f15165a6ull},
      {"PIC_WINDOW_HANDLE", 29, 28, 16, 16, 0x8855fbe0051838bfull},
      {"DETECTOR_CURSOR", 298, 83, 32, 32, 0xb2c30b73d03cc241ull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(c.fitWidth) + " x " + std::to_string(c.fitHeight));
    DecodedImage image;
    ASSERT_TRUE(Shown(LoadResourceBytes(c.name), c.fitWidth, c.fitHeight, image));
    EXPECT_EQ(c.width, image.width);
    EXPECT_EQ(c.height, image.height);
    EXPECT_EQ(c.digest, Digest(image));
  }
}

// A BMP file laid out as the snapshot and the bitmap class write theirs: 40-byte header,
// plain RGB rows from the bottom. Row byte i of row y (from the top) is RowByte(i, y).
std::uint8_t RowByte(int i, int y) { return static_cast<std::uint8_t>(i * 37 + y * 101 + (i * y) % 7); }

TEST_F(ImageDecodeTest, BmpBytesOfTheProgramShowTheirOwnColours) {
  const struct {
    int bitCount;
    bool fourthByteSet;  // a 32-bit pixel's fourth byte is padding, whatever it holds
  } kinds[] = {{24, false}, {32, false}, {32, true}};
  for (const auto& kind : kinds) {
    for (int width : {1, 2, 3, 5, 33}) {
      const int height = 4;
      SCOPED_TRACE(std::to_string(kind.bitCount) + " bits, " + std::to_string(width) + " wide" +
                   (kind.fourthByteSet ? ", fourth bytes set" : ""));
      const int bytesPerPixel = kind.bitCount / 8;
      auto rowByte = [&](int i, int y) -> std::uint8_t {
        if (bytesPerPixel == 4 && i % 4 == 3) return kind.fourthByteSet ? static_cast<std::uint8_t>(1 + i) : 0;
        return RowByte(i, y);
      };
      DecodedImage image;
      ASSERT_TRUE(Shown(testsupport::MakeBmpFile(width, height, kind.bitCount, rowByte), 0, 0, image));
      ASSERT_EQ(width, image.width);
      ASSERT_EQ(height, image.height);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const int i = x * bytesPerPixel;
          const std::uint32_t expected = (std::uint32_t{RowByte(i + 2, y)} << 16) |
                                         (std::uint32_t{RowByte(i + 1, y)} << 8) | RowByte(i, y);
          ASSERT_EQ(expected, image.pixels[static_cast<std::size_t>(y) * width + x]) << x << ", " << y;
        }
    }
  }
}

TEST_F(ImageDecodeTest, AWindowSnapshotShowsTheWindow) {
  testsupport::SolidWindow window(37, 21, RGB(10, 200, 30));
  DecodedImage image;
  ASSERT_TRUE(Shown(CaptureWindowSnapshot(window.hwnd), 0, 0, image));
  ASSERT_EQ(37, image.width);
  ASSERT_EQ(21, image.height);
  for (std::uint32_t p : image.pixels) ASSERT_EQ(0x0AC81Eu, p);
}

ByteSet Text(const char* s) { return ByteSet(s, s + std::char_traits<char>::length(s)); }

// The bytes with a little-endian field of `length` bytes at `at` set to value.
ByteSet Patched(ByteSet bytes, std::size_t at, std::uint32_t value, int length = 4) {
  for (int i = 0; i < length; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
  return bytes;
}

ByteSet Prefix(const ByteSet& bytes, std::size_t n) { return ByteSet(bytes.begin(), bytes.begin() + n); }

TEST_F(ImageDecodeTest, BytesThatAreNoPictureShowNothing) {
  const ByteSet bmp = testsupport::MakeBmpFile(20, 10, 24, RowByte);
  const ByteSet icon = LoadResourceBytes("PIC_PROCESS_NAME");
  const ByteSet cursor = LoadResourceBytes("DETECTOR_CURSOR");
  const struct {
    const char* name;
    ByteSet bytes;
  } cases[] = {
      {"nothing", {}},
      {"text", Text("not a picture at all")},
      {"a GIF", Text("GIF89a")},
      {"a BMP signature alone", Text("BM")},
      {"a BMP without its rows", Prefix(bmp, 54)},
      {"a BMP claiming 20000 x 20000", Patched(Patched(bmp, 18, 20000), 22, 20000)},
      {"a PNG signature alone", Prefix(LoadResourceBytes("PIC_WINDOW_HANDLE"), 8)},
      {"an icon whose image lies beyond its end", Patched(icon, 6 + 12, 0x7FFFFFF0)},
      {"an icon without images", Patched(icon, 4, 0, 2)},
      {"a cursor whose image lies beyond its end", Patched(cursor, 6 + 12, 0x7FFFFFF0)},
      {"a cursor cut short", Prefix(cursor, 100)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedImage image;
    EXPECT_FALSE(Shown(c.bytes, 0, 0, image));
  }
}

// Damage of any kind gives no picture or a whole one, never a crash.
TEST_F(ImageDecodeTest, DamagedPicturesNeverCrash) {
  std::vector<ByteSet> pictures;
  for (const char* name : {"PIC_WINDOW_HANDLE", "PIC_PROCESS_NAME", "PIC_MODIFY_TITLE", "DETECTOR_CURSOR"})
    pictures.push_back(LoadResourceBytes(name));
  pictures.push_back(testsupport::MakeBmpFile(9, 7, 32, RowByte));
  std::mt19937 random(77);
  for (const ByteSet& picture : pictures) {
    for (std::size_t n = 0; n < picture.size(); n += 1 + picture.size() / 60) {
      DecodedImage image;
      Shown(Prefix(picture, n), 0, 0, image);
    }
    for (int round = 0; round < 60; ++round) {
      ByteSet damaged = picture;
      for (int i = 1 + static_cast<int>(random() % 6); i > 0; --i)
        damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
      DecodedImage image;
      Shown(damaged, 0, 0, image);
    }
  }
}

}  // namespace
}  // namespace tarvik
