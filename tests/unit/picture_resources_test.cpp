// The program's pictures as linked into it: their kinds, sizes and depths, what they show
// decoded, and Windows' own acceptance and drawing of every icon and cursor image.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/picture_decoding.h"
#include "system/handles.h"
#include "system/image_decode.h"
#include "system/runtime.h"

namespace tarvik {
namespace {

using PictureResourcesTest = testsupport::PictureDecodingTest;

// Checks the linked pictures in three independent ways: by their own file headers, by the
// program's decoder and by Windows drawing them. The small readers here pick numbers out of raw
// bytes, and IconImages uses them to split an icon or cursor file into its images. IconPictures
// holds the expected shapes that the tests walk through. Decoded pixels are compared with Windows'
// drawing after both are laid over white, and elsewhere with their alpha kept. The last test asks
// Windows for the executable's icon resources instead of reading RCDATA.
std::uint32_t U16(const ByteSet& b, std::size_t o) { return b[o] | (b[o + 1] << 8); }
// Little-endian, like the icon directory and bitmap headers. Neither reader checks its range, so o
// + 3 must lie inside the bytes.
std::uint32_t U32(const ByteSet& b, std::size_t o) { return U16(b, o) | (U16(b, o + 2) << 16); }
// PNG headers store numbers with the high byte first. The top byte is widened to unsigned before
// its shift, as 0x80 or more would otherwise run into the sign bit of an int.
std::uint32_t U32Big(const ByteSet& b, std::size_t o) {
  return (std::uint32_t{b[o]} << 24) | (b[o + 1] << 16) | (b[o + 2] << 8) | b[o + 3];
}

// The length is tested first, which keeps the four reads in range; half of the eight-byte PNG
// signature is enough to tell it from a bitmap header.
bool IsPng(const ByteSet& b) { return b.size() > 8 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G'; }

// One image of an icon or cursor file, read from the file's own headers.
struct StoredImage {
  int width = 0, height = 0, bitCount = 0;
  bool png = false;
  int hotX = 0, hotY = 0;  // cursors
  // The image as the file holds it, without the hot spot that a cursor resource needs in front.
  ByteSet data;
};

// Gives the images in directory order, or an empty list when the header is not of the wanted type
// or an image ends beyond the file. The count check in the sizes test turns an empty list into a
// failure.
std::vector<StoredImage> IconImages(const ByteSet& file, int type) {
  std::vector<StoredImage> out;
  if (file.size() < 6 || U16(file, 0) != 0 || U16(file, 2) != static_cast<std::uint32_t>(type)) return out;
  for (std::uint32_t i = 0; i < U16(file, 4); ++i) {
    // A 6-byte header comes first, then 16 bytes for each image: the third entry, i = 2, starts at
    // 6 + 32 = 38.
    std::size_t e = 6 + 16 * i;
    StoredImage image;
    std::uint32_t size = U32(file, e + 8), offset = U32(file, e + 12);
    if (offset + size > file.size()) return {};
    image.data.assign(file.begin() + offset, file.begin() + offset + size);
    // The same two fields hold planes and bit count in an icon's entry, so they mean a hot spot
    // for cursors only.
    if (type == 2) {
      image.hotX = U16(file, e + 4);
      image.hotY = U16(file, e + 6);
    }
    if (IsPng(image.data)) {
      image.png = true;
      // The 8-byte signature and the first chunk's length and type take 16 bytes, so width stands
      // at 16, height at 20, depth at 24 and colour type at 25.
      image.width = U32Big(image.data, 16);
      image.height = U32Big(image.data, 20);
      // Bits per channel times channels: type 6 is RGB with alpha, so a depth of 8 gives 8 * 4 =
      // 32; type 2 has no alpha and gives 24.
      image.bitCount = image.data[24] * (image.data[25] == 6 ? 4 : image.data[25] == 2 ? 3 : 1);
    } else {
      image.width = U32(image.data, 4);
      // The bitmap header counts the colour rows and the mask rows together, so a 32-pixel image
      // says 64.
      image.height = static_cast<int>(U32(image.data, 8)) / 2;
      image.bitCount = U16(image.data, 14);
    }
    // The directory must tell the same size (0 standing for 256).
    EXPECT_EQ(file[e] ? file[e] : 256, image.width);
    EXPECT_EQ(file[e + 1] ? file[e + 1] : 256, image.height);
    out.push_back(image);
  }
  return out;
}

struct Shape {
  int width, height, bitCount;
  bool png;
};

struct PictureCase {
  const char* name;  // RCDATA name
  int type;          // 1 icon, 2 cursor
  // In the file's directory order, because the images are compared index by index.
  std::vector<Shape> images;
};

// Built on first use and shared by the tests. PIC_WINDOW_HANDLE is absent because it is a bare PNG
// with no directory to split; it is checked by itself further down.
const std::vector<PictureCase>& IconPictures() {
  static const std::vector<PictureCase> cases = {
      {"APP_ICON", 1,
       {{256, 256, 32, true}, {128, 128, 32, false}, {96, 96, 32, false}, {72, 72, 32, false}, {64, 64, 32, false},
        {48, 48, 32, false}, {32, 32, 32, false}, {24, 24, 32, false}, {16, 16, 32, false}}},
      {"PROCESS_MANAGER_ICON", 1, {{128, 128, 32, false}}},
      {"PIC_PROCESS_NAME", 1, {{16, 16, 32, false}}},
      {"PIC_PROCESS_MANAGER", 1, {{32, 32, 32, false}}},
      {"PIC_MODIFY_TITLE", 1, {{16, 14, 32, false}}},
      {"PIC_PROCESS_ICON", 1, {{29, 32, 32, false}}},
      {"DETECTOR_CURSOR", 2, {{32, 32, 8, false}}},
  };
  return cases;
}

TEST_F(PictureResourcesTest, IconsAndCursorHaveTheirSizesAndDepths) {
  for (const PictureCase& c : IconPictures()) {
    SCOPED_TRACE(c.name);
    ByteSet file = LoadResourceBytes(c.name);
    ASSERT_FALSE(file.empty());
    std::vector<StoredImage> images = IconImages(file, c.type);
    // Must stop the test on a mismatch, since the loop below indexes both lists with one counter.
    ASSERT_EQ(images.size(), c.images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
      SCOPED_TRACE("image " + std::to_string(i));
      EXPECT_EQ(images[i].width, c.images[i].width);
      EXPECT_EQ(images[i].height, c.images[i].height);
      EXPECT_EQ(images[i].bitCount, c.images[i].bitCount);
      EXPECT_EQ(images[i].png, c.images[i].png);
      // The decoder picks each image when asked for its size.
      DecodedImage decoded;
      ASSERT_TRUE(Decode(file, images[i].width, images[i].height, decoded));
      EXPECT_EQ(decoded.width, images[i].width);
      EXPECT_EQ(decoded.height, images[i].height);
    }
    if (c.type == 2) {
      EXPECT_EQ(images[0].hotX, 16);
      EXPECT_EQ(images[0].hotY, 16);
      // This header field counts the palette colours used, and 0 means as many as the depth
      // allows: 2^8 = 256 here.
      ASSERT_EQ(U32(images[0].data, 32), 0u) << "a full 256-colour palette";
    }
  }
}

// Windows makes an icon (or cursor) of every image, and draws it as the picture boxes
// show it decoded: both over white, a channel apart at most by rounding.
TEST_F(PictureResourcesTest, WindowsAcceptsAndDrawsEveryImageAsItIsDecoded) {
  for (const PictureCase& c : IconPictures()) {
    SCOPED_TRACE(c.name);
    ByteSet file = LoadResourceBytes(c.name);
    for (const StoredImage& image : IconImages(file, c.type)) {
      SCOPED_TRACE(std::to_string(image.width) + " x " + std::to_string(image.height));
      ByteSet data;
      if (c.type == 2) {  // a cursor resource starts with its hot spot
        // Two little-endian 16-bit numbers, x then y. The high bytes are written as 0, so this
        // holds for hot spots below 256; 16, 16 becomes 10 00 10 00 in hex.
        data = {static_cast<std::uint8_t>(image.hotX), 0, static_cast<std::uint8_t>(image.hotY), 0};
      }
      data.insert(data.end(), image.data.begin(), image.data.end());
      // Asking for the image's own size keeps Windows from scaling it, which would spoil the pixel
      // comparison.
      UniqueIcon icon(CreateIconFromResourceEx(data.data(), static_cast<DWORD>(data.size()), c.type == 1,
                                               0x00030000, image.width, image.height, LR_DEFAULTCOLOR));
      ASSERT_TRUE(icon.get());
      ICONINFO info = {};
      ASSERT_TRUE(GetIconInfo(icon.get(), &info));
      // GetIconInfo makes new bitmaps that the caller must delete, so they get owners before a
      // later ASSERT can leave the test.
      GdiObject<HBITMAP> colour(info.hbmColor), mask(info.hbmMask);
      EXPECT_EQ(info.fIcon != FALSE, c.type == 1);
      if (c.type == 2) {
        EXPECT_EQ(info.xHotspot, 16u);
        EXPECT_EQ(info.yHotspot, 16u);
      }

      DecodedImage shown;
      ASSERT_TRUE(Decode(file, image.width, image.height, shown));
      ComposeOverWhite(shown);
      BITMAPINFO target = {};
      target.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      target.bmiHeader.biWidth = image.width;
      // A negative height puts the top row first, as in the decoded image. With 32-bit pixels the
      // rows have no padding either, so one index serves both.
      target.bmiHeader.biHeight = -image.height;
      target.bmiHeader.biPlanes = 1;
      target.bmiHeader.biBitCount = 32;
      void* bits = nullptr;
      GdiObject<HBITMAP> dib(CreateDIBSection(nullptr, &target, DIB_RGB_COLORS, &bits, nullptr, 0));
      ASSERT_TRUE(dib.get());
      MemoryDc dc(nullptr);
      // Declared after the bitmap and the device context, so it goes first: GDI does not delete a
      // bitmap that is still selected.
      SelectGuard select(dc.get(), dib.get());
      std::uint32_t* pixels = static_cast<std::uint32_t*>(bits);
      // The icon is blended with what is already there, so the white must be in place before the
      // drawing to match ComposeOverWhite.
      std::fill(pixels, pixels + shown.pixels.size(), 0x00FFFFFFu);
      ASSERT_TRUE(DrawIconEx(dc.get(), 0, 0, icon.get(), image.width, image.height, 0, nullptr, DI_NORMAL));
      // GDI may hold drawing calls back in a batch; they must be finished before the bits are read
      // directly.
      GdiFlush();
      int worst = 0;
      for (std::size_t i = 0; i < shown.pixels.size(); ++i) {
        // Shifts 0, 8 and 16 cover blue, green and red; the top byte is left out as it carries no
        // colour here.
        for (int shift = 0; shift < 24; shift += 8) {
          const int decoded = static_cast<int>((shown.pixels[i] >> shift) & 0xFF);
          const int drawn = static_cast<int>((pixels[i] >> shift) & 0xFF);
          worst = std::max(worst, std::abs(decoded - drawn));
        }
      }
      EXPECT_LE(worst, 2);
    }
  }
}

TEST_F(PictureResourcesTest, ThePicturesShowWhatTheyShould) {
  {
    SCOPED_TRACE("the probe cursor: a light-blue sight on a clear ground");
    DecodedImage cursor;
    ASSERT_TRUE(Decode(LoadResourceBytes("DETECTOR_CURSOR"), 0, 0, cursor));
    // The row length is fixed at 32, the cursor's width. Pixels are 0xAARRGGBB with alpha intact,
    // as nothing has been laid over white.
    auto at = [&](int x, int y) { return cursor.pixels[y * 32 + x]; };
    EXPECT_EQ(at(16, 16) >> 24, 255u) << "the hot spot is on the sight";
    std::uint32_t centre = at(16, 16);
    EXPECT_GT(centre & 0xFF, 0xC0u);                    // blue
    EXPECT_GT((centre >> 8) & 0xFF, 0x80u);             // light
    EXPECT_LT((centre >> 16) & 0xFF, centre & 0xFF);    // not grey
    // The ring passes 8 pixels from the centre at 16, so it spans columns 8 to 24, which makes 17.
    EXPECT_EQ(at(24, 16), centre) << "the ring, 17 pixels across";
    EXPECT_EQ(at(8, 16), centre);
    EXPECT_EQ(at(16, 8), centre);
    EXPECT_EQ(at(0, 0), 0u);
    EXPECT_EQ(at(31, 31), 0u);
    // Four right and four down of the centre is about 5.7 pixels away, inside the radius of 8.
    EXPECT_EQ(at(20, 20), 0u) << "clear inside the ring, between the cross's arms";
  }
  {
    SCOPED_TRACE("the handle picture: a palette PNG");
    ByteSet png = LoadResourceBytes("PIC_WINDOW_HANDLE");
    ASSERT_TRUE(IsPng(png));
    EXPECT_EQ(U32Big(png, 16), 16u);
    EXPECT_EQ(U32Big(png, 20), 16u);
    EXPECT_EQ(png[25], 3) << "palette colours";
    DecodedImage image;
    ASSERT_TRUE(Decode(png, 0, 0, image));
    ASSERT_EQ(image.width, 16);
    EXPECT_EQ(image.pixels[0], 0u) << "clear corner";
    // Index y * 16 + x, so this is the pixel at 1, 1.
    EXPECT_EQ(image.pixels[16 + 1], 0xFF1F3A5Fu) << "the frame";
    EXPECT_EQ(image.pixels[5 * 16 + 5], 0xFFFFFFFFu) << "the window's white body";
  }
  // Each icon picture is drawn on a clear ground and fills a good part of it.
  for (const PictureCase& c : IconPictures()) {
    SCOPED_TRACE(c.name);
    ByteSet file = LoadResourceBytes(c.name);
    for (const Shape& shape : c.images) {
      DecodedImage image;
      ASSERT_TRUE(Decode(file, shape.width, shape.height, image));
      std::size_t opaque = 0, clear = 0;
      for (std::uint32_t p : image.pixels) {
        opaque += (p >> 24) == 255;
        clear += (p >> 24) == 0;
      }
      // For a 32 x 32 image more than 1024 / 8 = 128 pixels must be fully opaque. Half-transparent
      // pixels count on neither side.
      EXPECT_GT(opaque, image.pixels.size() / 8) << shape.width;
      EXPECT_GT(clear, 0u) << shape.width;
    }
  }
}

TEST_F(PictureResourcesTest, TheProgramIconIsTheExecutablesFirstIcon) {
  // The shell shows the first icon group of a file; named groups would come before numbered.
  struct First {
    bool seen = false;
    ULONG_PTR id = 0;
  } first;
  // The callback returns FALSE to stop at the first name, which also affects the call's own
  // result, so the test goes by the seen flag.
  EnumResourceNamesA(
      nullptr, MAKEINTRESOURCEA(14),  // RT_GROUP_ICON
      [](HMODULE, LPCSTR, LPSTR name, LONG_PTR param) WINAPI -> BOOL {
        First* f = reinterpret_cast<First*>(param);
        f->seen = true;
        // A named group leaves 0 here and so fails the check for 1.
        f->id = IS_INTRESOURCE(name) ? reinterpret_cast<ULONG_PTR>(name) : 0;
        return FALSE;
      },
      reinterpret_cast<LONG_PTR>(&first));
  ASSERT_TRUE(first.seen);
  EXPECT_EQ(first.id, 1u);
  for (int size : {16, 32, 48, 256}) {
    const UniqueIcon icon(
        static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1), IMAGE_ICON, size, size, 0)));
    EXPECT_TRUE(icon) << size;
  }
  // With both sizes 0, LR_DEFAULTSIZE makes Windows use its standard icon size.
  const UniqueIcon managerIcon(static_cast<HICON>(
      LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(2), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE)));
  EXPECT_TRUE(managerIcon);
}

}  // namespace
}  // namespace tarvik
