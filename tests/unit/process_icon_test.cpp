// The icon of a process's file as BMP file bytes.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <vector>

#include "inspector/process_icon.h"
#include "support/bmp_reader.h"
#include "support/fixture_client.h"
#include "support/gui_resources.h"
#include "support/icons.h"
#include "system/handles.h"

using namespace tarvik;
using testsupport::IconFacts;

namespace {

// Follows an icon from a file on disk to finished BMP bytes: GetFileIconHandle fetches it,
// IconToBmpBytes paints it over a background, and the tests read header and pixels back. The
// painting relies on a capture function that the fixture must install first. Without an icon the
// result is a plain square, which serves as the blank to compare against. The last test repeats
// the whole path to show that handles do not pile up.
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// The running test program serves as a file sure to exist, so it must keep the name
// unit_tests.exe.
std::string OwnPath() { return testsupport::ProgramFolder() + "unit_tests.exe"; }

// Every pixel of a 32-bit BMP file, 0xRRGGBB, row after row from the top.
std::vector<std::uint32_t> Pixels(const ByteSet& file) {
  const testsupport::BmpFile f = testsupport::ReadBmpFile(file);
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) pixels.push_back(testsupport::PixelOf32BitBmp(file, x, y));
  return pixels;
}

// A failed ASSERT in here returns from this helper only; the calling test goes on.
void ExpectPlain32BitImage(const ByteSet& file, int width, int height) {
  const testsupport::BmpFile f = testsupport::ReadBmpFile(file);
  ASSERT_TRUE(f.valid);
  EXPECT_EQ(width, f.width);
  EXPECT_EQ(height, f.height);
  EXPECT_EQ(32u, f.bitCount);
  EXPECT_EQ(1u, f.planes);
  EXPECT_EQ(0u, f.compression);
  EXPECT_EQ(54u, f.pixelOffset);
  EXPECT_EQ(file.size(), f.fileSize);
  // 54 bytes of headers, 14 for the file and 40 for the bitmap, then four bytes a pixel: 32 x 32
  // gives 54 + 4096 = 4150.
  EXPECT_EQ(54u + 4u * width * height, file.size());
}

}  // namespace

TEST(IconToBmpBytesTest, WithoutAnIconTheImageIsAPlainSquare) {
  struct Case {
    Optional<int> width, height;
    Optional<COLORREF> background;
    int expectedWidth, expectedHeight;
    std::uint32_t expectedColour;
  };
  const Case cases[] = {
      {{}, {}, {}, 32, 32, kWhite},
      {48, 48, RGB(0, 255, 0), 48, 48, kGreen},
      {20, {}, RGB(0x12, 0x34, 0x56), 20, 32, 0x123456},
      // a colour given as 0 is black, not the white of an omitted one
      {{}, 16, 0, 32, 16, 0x000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.expectedWidth << " x " << c.expectedHeight);
    const ByteSet file = IconToBmpBytes(nullptr, nullptr, c.width, c.height, c.background);
    ExpectPlain32BitImage(file, c.expectedWidth, c.expectedHeight);
    for (std::uint32_t pixel : Pixels(file)) ASSERT_EQ(c.expectedColour, pixel);
  }
}

TEST(IconToBmpBytesTest, SizeGivenAsZeroIsUsedAsZero) {
  const ByteSet file = IconToBmpBytes(nullptr, nullptr, 0, {}, {});
  ExpectPlain32BitImage(file, 0, 32);
  EXPECT_EQ(54u, file.size());
}

TEST(IconToBmpBytesTest, IconIsStretchedOverTheBackground) {
  const UniqueIcon owned = testsupport::HalfRedIcon(testsupport::RedHalf::kLeft);
  HICON icon = owned.get();
  ASSERT_NE(nullptr, icon);
  struct Case {
    Optional<int> size;
    Optional<COLORREF> background;
    int expectedSize;
    std::uint32_t expectedBackground;
  };
  const Case cases[] = {{{}, {}, 32, kWhite}, {48, RGB(0, 255, 0), 48, kGreen}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expectedSize);
    const ByteSet file = IconToBmpBytes(nullptr, icon, c.size, c.size, c.background);
    ExpectPlain32BitImage(file, c.expectedSize, c.expectedSize);
    const int half = c.expectedSize / 2;
    // Away from the seam, the opaque half is red and the transparent half background.
    for (int y = 0; y < c.expectedSize; ++y) {
      for (int x = 0; x < half - 2; ++x) ASSERT_EQ(kRed, testsupport::PixelOf32BitBmp(file, x, y)) << x << "," << y;
      for (int x = half + 2; x < c.expectedSize; ++x)
        ASSERT_EQ(c.expectedBackground, testsupport::PixelOf32BitBmp(file, x, y)) << x << "," << y;
    }
  }
  // The icon stays the caller's.
  ASSERT_TRUE(IconFacts(icon).read());
}

TEST(GetFileIconHandleTest, GivesTheShellsIconOnlyForAFile) {
  HICON icon = GetFileIconHandle(OwnPath());
  ASSERT_NE(nullptr, icon);
  {
    const IconFacts facts(icon);
    ASSERT_TRUE(facts.read());
    BITMAP mask{};
    GetObjectA(facts.info().hbmMask, sizeof mask, &mask);
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), mask.bmWidth);
  }
  // Drawn, it changes a white square.
  const ByteSet drawn = IconToBmpBytes(nullptr, icon, {}, {}, {});
  EXPECT_NE(IconToBmpBytes(nullptr, nullptr, {}, {}, {}), drawn);
  EXPECT_TRUE(DestroyIcon(icon));

  EXPECT_EQ(nullptr, GetFileIconHandle(""));
  EXPECT_EQ(nullptr, GetFileIconHandle("C:\\no such folder\\no such file.exe"));
  EXPECT_EQ(nullptr, GetFileIconHandle("no such file.exe"));
}

TEST(ProcessIconReliabilityTest, TenThousandIconImagesLeaveNoHandleBehind) {
  const std::string paths[] = {OwnPath(), "", "C:\\no such folder\\no such file.exe"};
  // The first round loads what the shell keeps for the rest of the process (its image
  // lists); only what stays after that counts.
  for (const std::string& path : paths) {
    const UniqueIcon icon(GetFileIconHandle(path));
    IconToBmpBytes(nullptr, icon.get(), 32, 32, kWhite);
  }
  const int gdiBefore = testsupport::CountGdiObjects();
  const int userBefore = testsupport::CountUserObjects();
  for (int i = 0; i < 10000; ++i) {
    const UniqueIcon icon(GetFileIconHandle(paths[i % 3]));
    const ByteSet file = IconToBmpBytes(nullptr, icon.get(), 32, 32, kWhite);
    ASSERT_EQ(4150u, file.size()) << i;
  }
  EXPECT_EQ(gdiBefore, testsupport::CountGdiObjects());
  EXPECT_EQ(userBefore, testsupport::CountUserObjects());
}
