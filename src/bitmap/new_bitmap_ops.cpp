// The bitmap object's lifecycle and its built-in palettes.
#include "bitmap/new_bitmap_ops.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "system/dib_info.h"
#include "system/runtime.h"

namespace tarvik {

namespace {

struct Rgb {
  std::uint8_t red, green, blue;
};

constexpr Rgb kMonochrome[2] = {{0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}};

constexpr Rgb kVga16[16] = {
    {0x00, 0x00, 0x00}, {0x80, 0x00, 0x00}, {0x00, 0x80, 0x00}, {0x80, 0x80, 0x00},
    {0x00, 0x00, 0x80}, {0x80, 0x00, 0x80}, {0x00, 0x80, 0x80}, {0x80, 0x80, 0x80},
    {0xC0, 0xC0, 0xC0}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00},
    {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF},
};

// The 256-colour palette keeps the twenty colours the system reserves at both ends;
// the entries between them are a cube of 8 reds, 8 greens and 4 blues.
constexpr Rgb kCubeLow[10] = {
    {0x00, 0x00, 0x00}, {0x80, 0x00, 0x00}, {0x00, 0x80, 0x00}, {0x80, 0x80, 0x00},
    {0x00, 0x00, 0x80}, {0x80, 0x00, 0x80}, {0x00, 0x80, 0x80}, {0xC0, 0xC0, 0xC0},
    {0xC0, 0xDC, 0xC0}, {0xA6, 0xCA, 0xF0},
};
constexpr Rgb kCubeHigh[10] = {
    {0xFF, 0xFB, 0xF0}, {0xA0, 0xA0, 0xA4}, {0x80, 0x80, 0x80}, {0xFF, 0x00, 0x00},
    {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00}, {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF},
    {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF},
};
constexpr int kCubeFirst = 10;
constexpr int kCubeHighFirst = 246;

Rgb Cube256Entry(int index) {
  if (index < kCubeFirst) return kCubeLow[index];
  if (index >= kCubeHighFirst) return kCubeHigh[index - kCubeHighFirst];
  return Rgb{static_cast<std::uint8_t>(32 * (index % 8)), static_cast<std::uint8_t>(32 * ((index / 8) % 8)),
             static_cast<std::uint8_t>(64 * (index / 64))};
}

// A colour-table entry is stored blue, green, red, 0.
void PutEntry(ByteSet& palette, int index, Rgb colour) {
  std::uint8_t* entry = palette.data() + 4 * index;
  entry[0] = colour.blue;
  entry[1] = colour.green;
  entry[2] = colour.red;
  entry[3] = 0;
}

}  // namespace

ByteSet NewBitmapOps::NewBytes(std::size_t length) {
  try {
    return ByteSet(length);
  } catch (const std::bad_alloc&) {
    FatalRuntimeError(0, "内存不足");
  }
}

ByteSet NewBitmapOps::CopyOf(const ByteSet& bytes) {
  ByteSet copy = NewBytes(bytes.size());
  if (!bytes.empty()) std::memcpy(copy.data(), bytes.data(), bytes.size());
  return copy;
}

std::unique_ptr<NewBitmapOps> NewBitmapOps::Make() {
  NewBitmapOps* object = new (std::nothrow) NewBitmapOps();
  if (!object) FatalRuntimeError(0, "内存不足");
  return std::unique_ptr<NewBitmapOps>(object);
}

NewBitmapOps::NewBitmapOps() { Initialize(); }

NewBitmapOps::~NewBitmapOps() { NewBitmapOps::Destroy(); }

void NewBitmapOps::Initialize() {
  InitPalettes();
  screenDc_.reset(GetDC(nullptr));
}

void NewBitmapOps::ReleaseResources() {
  section_.Release();
  screenDc_.reset();
}

void NewBitmapOps::Destroy() {
  ReleaseResources();
  monochromePalette_ = ByteSet();
  vga16Palette_ = ByteSet();
  cube256Palette_ = ByteSet();
  packedDib_ = ByteSet();
}

void NewBitmapOps::Clear() {
  if (packedDib_.empty() && !section_.bitmap.get()) return;
  ReleaseResources();
  packedDib_ = ByteSet();
  screenDc_.reset(GetDC(nullptr));
  pixelsDirty_ = false;
}

void NewBitmapOps::InitPalettes() {
  monochromePalette_ = NewBytes(4 * 2);
  for (int i = 0; i < 2; ++i) PutEntry(monochromePalette_, i, kMonochrome[i]);
  vga16Palette_ = NewBytes(4 * 16);
  for (int i = 0; i < 16; ++i) PutEntry(vga16Palette_, i, kVga16[i]);
  cube256Palette_ = NewBytes(4 * 256);
  for (int i = 0; i < 256; ++i) PutEntry(cube256Palette_, i, Cube256Entry(i));
}

const ByteSet* NewBitmapOps::BuiltInPalette(int bitCount) const {
  switch (bitCount) {
    case 1: return &monochromePalette_;
    case 4: return &vga16Palette_;
    case 8: return &cube256Palette_;
    default: return nullptr;
  }
}

void NewBitmapOps::CopySectionInto(NewBitmapOps& copy) {
  // The copy is described from the section itself, never from the packed header: after
  // a load or a take-over that header is the file's or the caller's and may describe
  // anything, or more than its bytes hold.
  DIBSECTION section{};
  const int described = GetObjectA(section_.bitmap.get(), sizeof section, &section);
  if (!described) return;
  const BITMAP& bitmap = section.dsBm;
  const bool isDib = described == static_cast<int>(sizeof section) && bitmap.bmBits;
  // A section of the class's own making (its pixel address is kept) has the layout the
  // copy gets: rows bottom first, no masks. Another can be copied only by drawing it.
  const bool ownLayout = section_.bits != nullptr && isDib;
  int bitCount = bitmap.bmBitsPixel * bitmap.bmPlanes;
  if (!IsSupportedBitCount(bitCount)) bitCount = 32;

  DibInfo info = DescribeDib(bitmap.bmWidth, bitmap.bmHeight, static_cast<WORD>(bitCount));
  const std::int32_t entries = ColourTableEntries(static_cast<std::uint32_t>(bitCount));
  // The colours the source's indices stand for: its section's own table, or for a
  // device bitmap the class's palette of that depth.
  if (entries && !(isDib && GetDIBColorTable(section_.dc.get(), 0, static_cast<UINT>(entries), info.colours))) {
    const ByteSet& palette = *BuiltInPalette(bitCount);
    std::memcpy(info.colours, palette.data(), std::min(palette.size(), sizeof info.colours));
  }

  void* bits = nullptr;
  const HBITMAP made = CreateDIBSection(copy.screenDc_.get(), reinterpret_cast<const BITMAPINFO*>(&info),
                                        DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!made) return;
  // Like its source, the copy's packed rows follow its section only when the source's do
  // (a bitmap taken over whole is never read back).
  copy.section_.Hold(CreateCompatibleDC(copy.screenDc_.get()), made, section_.bits ? bits : nullptr);
  GdiFlush();
  if (ownLayout) {
    // The same bytes: the indices too stay as they are, even where two palette entries
    // hold one colour.
    std::memcpy(bits, bitmap.bmBits, static_cast<std::size_t>(bitmap.bmWidthBytes) * bitmap.bmHeight);
  } else {
    BitBlt(copy.section_.dc.get(), 0, 0, bitmap.bmWidth, bitmap.bmHeight, section_.dc.get(), 0, 0, SRCCOPY);
    GdiFlush();
  }
}

std::unique_ptr<NewBitmapOps> NewBitmapOps::Clone() {
  std::unique_ptr<NewBitmapOps> copy = Make();
  copy->monochromePalette_ = CopyOf(monochromePalette_);
  copy->vga16Palette_ = CopyOf(vga16Palette_);
  copy->cube256Palette_ = CopyOf(cube256Palette_);
  if (pixelsDirty_) SyncPixels();
  copy->packedDib_ = CopyOf(packedDib_);
  // The copy gets a DIB section of its own holding the source's pixels, so that it draws
  // and copies like its source and releases only what is its own.
  if (section_.bitmap.get()) CopySectionInto(*copy);
  return copy;
}

}  // namespace tarvik
