// Picture decoding for picture boxes and mouse pointers. The bytes may come from anywhere,
// so every length and offset is checked against the buffer before it is used, and image
// sizes are bounded before anything is allocated for them.
#include "system/image_decode.h"

#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace tarvik {
namespace {

// Larger pictures are refused: they would not fit a 32-bit process comfortably, and a
// hostile header must not make us allocate gigabytes.
constexpr std::uint32_t kMaxSide = 16384;
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 26;

bool SizeAcceptable(std::uint64_t width, std::uint64_t height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
         width * height <= kMaxPixels;
}

// A view of bytes with bounds-checked little- and big-endian reads.
struct Bytes {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;

  bool Has(std::size_t offset, std::size_t count) const {
    return offset <= size && count <= size - offset;
  }
  Bytes Sub(std::size_t offset, std::size_t count) const {  // caller checked Has()
    return Bytes{data + offset, count};
  }
  std::uint16_t U16(std::size_t o) const {
    return static_cast<std::uint16_t>(data[o] | (data[o + 1] << 8));
  }
  std::uint32_t U32(std::size_t o) const {
    return static_cast<std::uint32_t>(data[o]) | (static_cast<std::uint32_t>(data[o + 1]) << 8) |
           (static_cast<std::uint32_t>(data[o + 2]) << 16) |
           (static_cast<std::uint32_t>(data[o + 3]) << 24);
  }
  std::uint32_t U32Big(std::size_t o) const {
    return (static_cast<std::uint32_t>(data[o]) << 24) |
           (static_cast<std::uint32_t>(data[o + 1]) << 16) |
           (static_cast<std::uint32_t>(data[o + 2]) << 8) | static_cast<std::uint32_t>(data[o + 3]);
  }
};

std::uint32_t Argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// ---------------------------------------------------------------------------------------
// Inflate (RFC 1951) inside a zlib wrapper (RFC 1950).

constexpr int kMaxCodeBits = 15;

struct Huffman {
  std::uint16_t count[kMaxCodeBits + 1];  // codes of each length
  std::uint16_t symbol[288];              // symbols ordered by code
};

// Builds the canonical code from code lengths. Returns 0 for a complete code, a positive
// number for an incomplete one and a negative number for an over-subscribed one.
int BuildHuffman(Huffman& h, const std::uint8_t* lengths, int n) {
  std::memset(h.count, 0, sizeof h.count);
  for (int s = 0; s < n; ++s) h.count[lengths[s]]++;
  if (h.count[0] == n) return 0;
  int left = 1;
  for (int len = 1; len <= kMaxCodeBits; ++len) {
    left <<= 1;
    left -= h.count[len];
    if (left < 0) return left;
  }
  std::uint16_t offsets[kMaxCodeBits + 1];
  offsets[1] = 0;
  for (int len = 1; len < kMaxCodeBits; ++len) offsets[len + 1] = offsets[len] + h.count[len];
  for (int s = 0; s < n; ++s) {
    if (lengths[s] != 0) h.symbol[offsets[lengths[s]]++] = static_cast<std::uint16_t>(s);
  }
  return left;
}

class Inflater {
 public:
  Inflater(const std::uint8_t* data, std::size_t size, std::size_t maxOutput,
           std::vector<std::uint8_t>& out)
      : in_(data), size_(size), max_(maxOutput), out_(out) {}

  bool Run() {
    bool last = false;
    while (!last) {
      std::uint32_t header;
      if (!Bits(3, header)) return false;
      last = (header & 1) != 0;
      switch (header >> 1) {
        case 0:
          if (!Stored()) return false;
          break;
        case 1:
          if (!Fixed()) return false;
          break;
        case 2:
          if (!Dynamic()) return false;
          break;
        default:
          return false;
      }
    }
    return true;
  }

  // Byte position after the last whole byte consumed, bit buffer discarded.
  std::size_t BytePosition() const { return pos_; }

 private:
  bool Bits(int need, std::uint32_t& value) {
    std::uint32_t v = bitBuffer_;
    while (bitCount_ < need) {
      if (pos_ >= size_) return false;
      v |= static_cast<std::uint32_t>(in_[pos_++]) << bitCount_;
      bitCount_ += 8;
    }
    value = v & ((std::uint32_t{1} << need) - 1);
    bitBuffer_ = v >> need;
    bitCount_ -= need;
    return true;
  }

  // One symbol, read bit by bit against the canonical code; -1 when the input ends or the
  // bits form no code.
  int Decode(const Huffman& h) {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= kMaxCodeBits; ++len) {
      std::uint32_t bit;
      if (!Bits(1, bit)) return -1;
      code |= static_cast<int>(bit);
      int count = h.count[len];
      if (code - count < first) return h.symbol[index + (code - first)];
      index += count;
      first += count;
      first <<= 1;
      code <<= 1;
    }
    return -1;
  }

  bool Put(std::uint8_t byte) {
    if (out_.size() >= max_) return false;
    out_.push_back(byte);
    return true;
  }

  bool Stored() {
    bitBuffer_ = 0;
    bitCount_ = 0;
    if (size_ - pos_ < 4) return false;
    std::size_t len = in_[pos_] | (in_[pos_ + 1] << 8);
    std::size_t nlen = in_[pos_ + 2] | (in_[pos_ + 3] << 8);
    pos_ += 4;
    if (len != (~nlen & 0xFFFF)) return false;
    if (size_ - pos_ < len) return false;
    if (max_ - out_.size() < len) return false;
    out_.insert(out_.end(), in_ + pos_, in_ + pos_ + len);
    pos_ += len;
    return true;
  }

  bool Codes(const Huffman& lit, const Huffman& dist) {
    static const std::uint16_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                  15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                  67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static const std::uint16_t kDistBase[30] = {
        1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static const std::uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    for (;;) {
      int symbol = Decode(lit);
      if (symbol < 0) return false;
      if (symbol < 256) {
        if (!Put(static_cast<std::uint8_t>(symbol))) return false;
        continue;
      }
      if (symbol == 256) return true;
      symbol -= 257;
      if (symbol >= 29) return false;
      std::uint32_t extra;
      if (!Bits(kLengthExtra[symbol], extra)) return false;
      std::size_t length = kLengthBase[symbol] + extra;
      int d = Decode(dist);
      if (d < 0 || d >= 30) return false;
      if (!Bits(kDistExtra[d], extra)) return false;
      std::size_t distance = kDistBase[d] + extra;
      if (distance > out_.size()) return false;
      if (max_ - out_.size() < length) return false;
      std::size_t from = out_.size() - distance;
      for (std::size_t i = 0; i < length; ++i) out_.push_back(out_[from + i]);
    }
  }

  struct FixedCodes {
    Huffman lit, dist;
    FixedCodes() {
      std::uint8_t lengths[288];
      int s = 0;
      for (; s < 144; ++s) lengths[s] = 8;
      for (; s < 256; ++s) lengths[s] = 9;
      for (; s < 280; ++s) lengths[s] = 7;
      for (; s < 288; ++s) lengths[s] = 8;
      BuildHuffman(lit, lengths, 288);
      for (s = 0; s < 30; ++s) lengths[s] = 5;
      BuildHuffman(dist, lengths, 30);
    }
  };

  bool Fixed() {
    static const FixedCodes codes;
    return Codes(codes.lit, codes.dist);
  }

  bool Dynamic() {
    static const std::uint8_t kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                            11, 4,  12, 3, 13, 2, 14, 1, 15};
    std::uint32_t nlen, ndist, ncode;
    if (!Bits(5, nlen) || !Bits(5, ndist) || !Bits(4, ncode)) return false;
    nlen += 257;
    ndist += 1;
    ncode += 4;
    if (nlen > 286 || ndist > 30) return false;

    std::uint8_t lengths[320] = {};
    for (std::uint32_t i = 0; i < ncode; ++i) {
      std::uint32_t v;
      if (!Bits(3, v)) return false;
      lengths[kOrder[i]] = static_cast<std::uint8_t>(v);
    }
    Huffman lencode;
    if (BuildHuffman(lencode, lengths, 19) != 0) return false;

    std::uint32_t index = 0;
    while (index < nlen + ndist) {
      int symbol = Decode(lencode);
      if (symbol < 0) return false;
      if (symbol < 16) {
        lengths[index++] = static_cast<std::uint8_t>(symbol);
        continue;
      }
      std::uint8_t value = 0;
      std::uint32_t repeat;
      if (symbol == 16) {
        if (index == 0) return false;
        value = lengths[index - 1];
        if (!Bits(2, repeat)) return false;
        repeat += 3;
      } else if (symbol == 17) {
        if (!Bits(3, repeat)) return false;
        repeat += 3;
      } else {
        if (!Bits(7, repeat)) return false;
        repeat += 11;
      }
      if (index + repeat > nlen + ndist) return false;
      while (repeat--) lengths[index++] = value;
    }
    if (lengths[256] == 0) return false;  // a block needs its end code

    // An incomplete code is only allowed when it is a single code of one bit.
    Huffman lit, dist;
    int err = BuildHuffman(lit, lengths, static_cast<int>(nlen));
    if (err < 0 || (err > 0 && nlen - lit.count[0] != 1)) return false;
    err = BuildHuffman(dist, lengths + nlen, static_cast<int>(ndist));
    if (err < 0 || (err > 0 && ndist - dist.count[0] != 1)) return false;
    return Codes(lit, dist);
  }

  const std::uint8_t* in_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::uint32_t bitBuffer_ = 0;
  int bitCount_ = 0;
  std::size_t max_;
  std::vector<std::uint8_t>& out_;
};

std::uint32_t Adler32(const std::vector<std::uint8_t>& data) {
  std::uint32_t a = 1, b = 0;
  std::size_t i = 0;
  while (i < data.size()) {
    std::size_t chunk = data.size() - i < 5552 ? data.size() - i : 5552;
    for (std::size_t k = 0; k < chunk; ++k) {
      a += data[i + k];
      b += a;
    }
    a %= 65521;
    b %= 65521;
    i += chunk;
  }
  return (b << 16) | a;
}

// ---------------------------------------------------------------------------------------
// Device-independent bitmaps: the pixel part of BMP files and of icon images.

struct ChannelMask {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t max = 0;  // mask >> shift

  void Set(std::uint32_t m) {
    mask = m;
    shift = 0;
    if (m == 0) {
      max = 0;
      return;
    }
    while (((m >> shift) & 1) == 0) ++shift;
    max = m >> shift;
  }
  std::uint32_t Extract(std::uint32_t pixel) const {
    if (max == 255) return (pixel & mask) >> shift;  // the common 8-bit channels, kept cheap
    if (max == 0) return 0;
    std::uint64_t v = (pixel & mask) >> shift;
    return static_cast<std::uint32_t>((v * 255 + max / 2) / max);
  }
};

struct Dib {
  std::int64_t width = 0;
  std::int64_t height = 0;  // rows of the colour bitmap
  bool topDown = false;
  int bitCount = 0;
  bool bitfields = false;   // masks apply (16 and 32 bits)
  ChannelMask red, green, blue, alpha;
  Bytes palette;            // entries of paletteStep bytes, BGR first
  std::size_t paletteCount = 0;
  std::size_t paletteStep = 4;
  std::size_t stride = 0;

  std::uint32_t PaletteColour(std::size_t index) const {
    if (index >= paletteCount) return Argb(255, 0, 0, 0);
    std::size_t o = index * paletteStep;
    return Argb(255, palette.data[o + 2], palette.data[o + 1], palette.data[o]);
  }
};

enum : std::uint32_t { kBiRgb = 0, kBiBitfields = 3 };

// Reads a BITMAPINFOHEADER (or its larger forms, or the old BITMAPCOREHEADER) at the
// start of `info`, with its masks and palette. `paletteEnd` is where the palette may reach
// (the bitmap bits in a BMP file; the end of the image in an icon). `headerEnd` receives
// the offset just past the palette.
bool ParseDibHeader(Bytes info, std::size_t paletteEnd, Dib& dib, std::size_t& headerEnd,
                    bool allowTopDown) {
  if (!info.Has(0, 4)) return false;
  std::uint32_t headerSize = info.U32(0);
  std::uint32_t compression = kBiRgb;
  std::uint32_t colorsUsed = 0;
  if (headerSize == 12) {
    if (!info.Has(0, 12)) return false;
    dib.width = info.U16(4);
    dib.height = info.U16(6);
    if (info.U16(8) != 1) return false;
    dib.bitCount = info.U16(10);
    dib.paletteStep = 3;
  } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 ||
             headerSize == 124) {
    if (!info.Has(0, headerSize)) return false;
    std::int32_t w = static_cast<std::int32_t>(info.U32(4));
    std::int32_t h = static_cast<std::int32_t>(info.U32(8));
    if (info.U16(12) != 1) return false;
    dib.bitCount = info.U16(14);
    compression = info.U32(16);
    colorsUsed = info.U32(32);
    dib.width = w;
    if (h < 0) {
      if (!allowTopDown) return false;
      dib.topDown = true;
      dib.height = -static_cast<std::int64_t>(h);
    } else {
      dib.height = h;
    }
    dib.paletteStep = 4;
  } else {
    return false;
  }
  if (dib.width <= 0 || dib.height <= 0) return false;

  std::size_t offset = headerSize;
  switch (dib.bitCount) {
    case 1:
    case 4:
    case 8:
    case 24:
      if (compression != kBiRgb) return false;
      break;
    case 16:
    case 32:
      if (compression == kBiBitfields) {
        std::uint32_t masks[4] = {0, 0, 0, 0};
        if (headerSize == 40) {  // the three masks follow the header
          if (!info.Has(offset, 12)) return false;
          for (int i = 0; i < 3; ++i) masks[i] = info.U32(offset + 4 * i);
          offset += 12;
        } else {
          if (headerSize < 52) return false;
          for (int i = 0; i < 3; ++i) masks[i] = info.U32(40 + 4 * i);
          if (headerSize >= 56) masks[3] = info.U32(52);
        }
        dib.red.Set(masks[0]);
        dib.green.Set(masks[1]);
        dib.blue.Set(masks[2]);
        dib.alpha.Set(masks[3]);
      } else if (compression == kBiRgb) {
        if (dib.bitCount == 16) {
          dib.red.Set(0x7C00);
          dib.green.Set(0x03E0);
          dib.blue.Set(0x001F);
        } else {
          dib.red.Set(0x00FF0000);
          dib.green.Set(0x0000FF00);
          dib.blue.Set(0x000000FF);
          dib.alpha.Set(0xFF000000);
        }
      } else {
        return false;
      }
      dib.bitfields = true;
      break;
    default:
      return false;
  }

  if (dib.bitCount <= 8) {
    std::size_t entries = colorsUsed;
    std::size_t full = std::size_t{1} << dib.bitCount;
    if (entries == 0 || entries > full) entries = full;
    if (offset > paletteEnd || paletteEnd > info.size) return false;
    // A palette cut short by the bits that follow keeps the entries that fit.
    std::size_t room = (paletteEnd - offset) / dib.paletteStep;
    if (room < entries) {
      if (colorsUsed != 0) return false;
      entries = room;
    }
    dib.palette = info.Sub(offset, entries * dib.paletteStep);
    dib.paletteCount = entries;
    offset += entries * dib.paletteStep;
  } else if (headerSize == 40 && colorsUsed != 0 && colorsUsed <= 256) {
    // An optional colour table for display on palette devices: stepped over.
    std::size_t bytes = std::size_t{colorsUsed} * 4;
    if (info.Has(offset, bytes) && offset + bytes <= paletteEnd) offset += bytes;
  }
  headerEnd = offset;

  if (!SizeAcceptable(static_cast<std::uint64_t>(dib.width), static_cast<std::uint64_t>(dib.height)))
    return false;
  std::uint64_t stride = ((static_cast<std::uint64_t>(dib.width) * dib.bitCount + 31) / 32) * 4;
  dib.stride = static_cast<std::size_t>(stride);
  return true;
}

// Converts the colour bitmap. `anyAlpha` tells whether some pixel had a non-zero alpha
// (meaningful only when the format carries alpha).
bool DecodeDibPixels(const Dib& dib, Bytes bits, std::vector<std::uint32_t>& pixels,
                     bool& anyAlpha) {
  std::uint64_t need = static_cast<std::uint64_t>(dib.stride) * static_cast<std::uint64_t>(dib.height);
  if (need > bits.size) return false;
  std::size_t w = static_cast<std::size_t>(dib.width);
  std::size_t h = static_cast<std::size_t>(dib.height);
  pixels.assign(w * h, 0);
  anyAlpha = false;
  bool hasAlpha = dib.bitfields && dib.alpha.max != 0;
  for (std::size_t y = 0; y < h; ++y) {
    std::size_t sourceRow = dib.topDown ? y : h - 1 - y;
    const std::uint8_t* row = bits.data + sourceRow * dib.stride;
    std::uint32_t* target = &pixels[y * w];
    for (std::size_t x = 0; x < w; ++x) {
      std::uint32_t colour;
      switch (dib.bitCount) {
        case 1:
          colour = dib.PaletteColour((row[x >> 3] >> (7 - (x & 7))) & 1);
          break;
        case 4:
          colour = dib.PaletteColour((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F);
          break;
        case 8:
          colour = dib.PaletteColour(row[x]);
          break;
        case 24: {
          const std::uint8_t* p = row + x * 3;
          colour = Argb(255, p[2], p[1], p[0]);
          break;
        }
        default: {  // 16 and 32 bits, through the masks
          std::uint32_t v;
          if (dib.bitCount == 16) {
            v = static_cast<std::uint32_t>(row[x * 2] | (row[x * 2 + 1] << 8));
          } else {
            const std::uint8_t* p = row + x * 4;
            v = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
          }
          std::uint32_t a = hasAlpha ? dib.alpha.Extract(v) : 255;
          if (hasAlpha && a != 0) anyAlpha = true;
          colour = Argb(a, dib.red.Extract(v), dib.green.Extract(v), dib.blue.Extract(v));
          break;
        }
      }
      target[x] = colour;
    }
  }
  // Many writers leave the fourth byte zero: such a picture is meant opaque.
  if (hasAlpha && !anyAlpha) {
    for (std::uint32_t& p : pixels) p |= 0xFF000000u;
  }
  return true;
}

bool DecodeBmp(Bytes file, DecodedImage& out) {
  if (!file.Has(0, 14 + 12) || file.data[0] != 'B' || file.data[1] != 'M') return false;
  std::uint32_t bitsOffset = file.U32(10);
  if (bitsOffset < 14 + 12 || bitsOffset > file.size) return false;
  Bytes info = file.Sub(14, file.size - 14);
  Dib dib;
  std::size_t headerEnd = 0;
  if (!ParseDibHeader(info, bitsOffset - 14, dib, headerEnd, true)) return false;
  if (headerEnd + 14 > bitsOffset) return false;
  DecodedImage image;
  image.width = static_cast<int>(dib.width);
  image.height = static_cast<int>(dib.height);
  bool anyAlpha = false;
  if (!DecodeDibPixels(dib, file.Sub(bitsOffset, file.size - bitsOffset), image.pixels, anyAlpha))
    return false;
  out = std::move(image);
  return true;
}

// ---------------------------------------------------------------------------------------
// PNG.

const std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

struct CrcTable {
  std::uint32_t entries[256];
  CrcTable() {
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entries[n] = c;
    }
  }
};

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  static const CrcTable table;
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) c = table.entries[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

struct PngHeader {
  std::uint32_t width = 0, height = 0;
  int depth = 0, colourType = 0;
  bool interlaced = false;
  int channels = 0;
  int BitsPerPixel() const { return depth * channels; }
};

struct PngColours {
  std::uint8_t palette[256][4];  // r, g, b, a
  std::size_t paletteCount = 0;
  bool keyed = false;            // grey or RGB colour key from tRNS
  std::uint16_t key[3] = {0, 0, 0};
};

bool ValidPngFormat(PngHeader& h) {
  switch (h.colourType) {
    case 0:
      h.channels = 1;
      return h.depth == 1 || h.depth == 2 || h.depth == 4 || h.depth == 8 || h.depth == 16;
    case 2:
      h.channels = 3;
      return h.depth == 8 || h.depth == 16;
    case 3:
      h.channels = 1;
      return h.depth == 1 || h.depth == 2 || h.depth == 4 || h.depth == 8;
    case 4:
      h.channels = 2;
      return h.depth == 8 || h.depth == 16;
    case 6:
      h.channels = 4;
      return h.depth == 8 || h.depth == 16;
    default:
      return false;
  }
}

std::uint8_t PaethPredictor(int a, int b, int c) {
  int p = a + b - c;
  int pa = p > a ? p - a : a - p;
  int pb = p > b ? p - b : b - p;
  int pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  if (pb <= pc) return static_cast<std::uint8_t>(b);
  return static_cast<std::uint8_t>(c);
}

// Undoes the row filters of one (sub-)image in place; `data` holds rows of 1 + rowBytes.
bool Unfilter(std::uint8_t* data, std::size_t rows, std::size_t rowBytes, std::size_t bpp) {
  const std::uint8_t* previous = nullptr;
  for (std::size_t y = 0; y < rows; ++y) {
    std::uint8_t* line = data + y * (rowBytes + 1);
    std::uint8_t filter = line[0];
    std::uint8_t* row = line + 1;
    switch (filter) {
      case 0:
        break;
      case 1:
        for (std::size_t i = bpp; i < rowBytes; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
        break;
      case 2:
        if (previous)
          for (std::size_t i = 0; i < rowBytes; ++i) row[i] = static_cast<std::uint8_t>(row[i] + previous[i]);
        break;
      case 3:
        for (std::size_t i = 0; i < rowBytes; ++i) {
          int left = i >= bpp ? row[i - bpp] : 0;
          int up = previous ? previous[i] : 0;
          row[i] = static_cast<std::uint8_t>(row[i] + ((left + up) >> 1));
        }
        break;
      case 4:
        for (std::size_t i = 0; i < rowBytes; ++i) {
          int left = i >= bpp ? row[i - bpp] : 0;
          int up = previous ? previous[i] : 0;
          int upLeft = (previous && i >= bpp) ? previous[i - bpp] : 0;
          row[i] = static_cast<std::uint8_t>(row[i] + PaethPredictor(left, up, upLeft));
        }
        break;
      default:
        return false;
    }
    previous = row;
  }
  return true;
}

// Sample `index` of a row of samples of `depth` bits.
std::uint32_t Sample(const std::uint8_t* row, std::size_t index, int depth) {
  switch (depth) {
    case 1:
      return (row[index >> 3] >> (7 - (index & 7))) & 1;
    case 2:
      return (row[index >> 2] >> (6 - 2 * (index & 3))) & 3;
    case 4:
      return (row[index >> 1] >> ((index & 1) ? 0 : 4)) & 15;
    case 8:
      return row[index];
    default:
      return (static_cast<std::uint32_t>(row[index * 2]) << 8) | row[index * 2 + 1];
  }
}

std::uint32_t PngPixel(const PngHeader& h, const PngColours& c, const std::uint8_t* row, std::size_t x) {
  const int d = h.depth;
  const std::size_t n = static_cast<std::size_t>(h.channels);
  auto to8 = [d](std::uint32_t v) -> std::uint32_t {
    switch (d) {
      case 1: return v * 255;
      case 2: return v * 85;
      case 4: return v * 17;
      case 8: return v;
      default: return v >> 8;
    }
  };
  switch (h.colourType) {
    case 0: {
      std::uint32_t v = Sample(row, x, d);
      std::uint32_t g = to8(v);
      std::uint32_t a = (c.keyed && v == c.key[0]) ? 0 : 255;
      return Argb(a, g, g, g);
    }
    case 2: {
      std::uint32_t r = Sample(row, x * n, d), g = Sample(row, x * n + 1, d), b = Sample(row, x * n + 2, d);
      std::uint32_t a = (c.keyed && r == c.key[0] && g == c.key[1] && b == c.key[2]) ? 0 : 255;
      return Argb(a, to8(r), to8(g), to8(b));
    }
    case 3: {
      std::uint32_t i = Sample(row, x, d);
      if (i >= c.paletteCount) return Argb(255, 0, 0, 0);
      const std::uint8_t* e = c.palette[i];
      return Argb(e[3], e[0], e[1], e[2]);
    }
    case 4: {
      std::uint32_t g = to8(Sample(row, x * 2, d));
      return Argb(to8(Sample(row, x * 2 + 1, d)), g, g, g);
    }
    default:
      return Argb(to8(Sample(row, x * 4 + 3, d)), to8(Sample(row, x * 4, d)),
                  to8(Sample(row, x * 4 + 1, d)), to8(Sample(row, x * 4 + 2, d)));
  }
}

struct Pass {
  std::uint32_t x0, y0, dx, dy;
};

bool DecodePng(Bytes file, DecodedImage& out) {
  if (!file.Has(0, 8) || std::memcmp(file.data, kPngSignature, 8) != 0) return false;
  PngHeader header;
  PngColours colours;
  std::vector<std::uint8_t> compressed;
  bool seenHeader = false, seenEnd = false;
  std::uint16_t transparency[6] = {};
  std::size_t transparencyLength = 0;
  const std::uint8_t* transparencyData = nullptr;

  std::size_t pos = 8;
  while (!seenEnd) {
    if (!file.Has(pos, 12)) return false;
    std::uint32_t length = file.U32Big(pos);
    if (length > 0x7FFFFFFFu || !file.Has(pos + 8, std::size_t{length} + 4)) return false;
    const std::uint8_t* type = file.data + pos + 4;
    Bytes data = file.Sub(pos + 8, length);
    if (Crc32(type, std::size_t{length} + 4) != file.U32Big(pos + 8 + length)) return false;
    pos += std::size_t{length} + 12;

    if (!seenHeader) {
      if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) return false;
      header.width = data.U32Big(0);
      header.height = data.U32Big(4);
      header.depth = data.data[8];
      header.colourType = data.data[9];
      if (data.data[10] != 0 || data.data[11] != 0 || data.data[12] > 1) return false;
      header.interlaced = data.data[12] == 1;
      if (!ValidPngFormat(header) || !SizeAcceptable(header.width, header.height)) return false;
      seenHeader = true;
    } else if (std::memcmp(type, "PLTE", 4) == 0) {
      if (length % 3 != 0 || length == 0 || length > 768) return false;
      std::size_t entries = length / 3;
      if (header.colourType == 3 && entries > (std::size_t{1} << header.depth)) return false;
      for (std::size_t i = 0; i < entries; ++i) {
        colours.palette[i][0] = data.data[i * 3];
        colours.palette[i][1] = data.data[i * 3 + 1];
        colours.palette[i][2] = data.data[i * 3 + 2];
        colours.palette[i][3] = 255;
      }
      colours.paletteCount = entries;
    } else if (std::memcmp(type, "tRNS", 4) == 0) {
      transparencyData = data.data;
      transparencyLength = length;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      compressed.insert(compressed.end(), data.data, data.data + length);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      seenEnd = true;
    } else if ((type[0] & 0x20) == 0) {
      return false;  // a critical chunk we do not know: the picture cannot be right
    }
  }
  if (header.colourType == 3 && colours.paletteCount == 0) return false;

  if (transparencyData) {
    if (header.colourType == 3) {
      if (transparencyLength > colours.paletteCount) return false;
      for (std::size_t i = 0; i < transparencyLength; ++i) colours.palette[i][3] = transparencyData[i];
    } else if (header.colourType == 0 || header.colourType == 2) {
      std::size_t values = header.colourType == 0 ? 1 : 3;
      if (transparencyLength != values * 2) return false;
      for (std::size_t i = 0; i < values; ++i)
        transparency[i] = static_cast<std::uint16_t>((transparencyData[i * 2] << 8) | transparencyData[i * 2 + 1]);
      colours.keyed = true;
      for (std::size_t i = 0; i < 3; ++i) colours.key[i] = transparency[i];
    }
  }

  static const Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                 {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  static const Pass kWhole[1] = {{0, 0, 1, 1}};
  const Pass* passes = header.interlaced ? kAdam7 : kWhole;
  const int passCount = header.interlaced ? 7 : 1;
  const std::uint64_t bitsPerPixel = static_cast<std::uint64_t>(header.BitsPerPixel());

  std::uint64_t expected = 0;
  for (int p = 0; p < passCount; ++p) {
    const Pass& s = passes[p];
    std::uint64_t w = header.width > s.x0 ? (header.width - s.x0 + s.dx - 1) / s.dx : 0;
    std::uint64_t h = header.height > s.y0 ? (header.height - s.y0 + s.dy - 1) / s.dy : 0;
    if (w != 0 && h != 0) expected += h * (1 + (w * bitsPerPixel + 7) / 8);
  }
  if (expected > std::numeric_limits<std::size_t>::max()) return false;

  std::vector<std::uint8_t> raw;
  if (!ZlibInflate(compressed.data(), compressed.size(), static_cast<std::size_t>(expected), raw) ||
      raw.size() != expected)
    return false;

  DecodedImage image;
  image.width = static_cast<int>(header.width);
  image.height = static_cast<int>(header.height);
  image.pixels.assign(std::size_t{header.width} * header.height, 0);
  const std::size_t bpp = static_cast<std::size_t>((bitsPerPixel + 7) / 8);
  std::size_t offset = 0;
  for (int p = 0; p < passCount; ++p) {
    const Pass& s = passes[p];
    std::size_t w = header.width > s.x0 ? (header.width - s.x0 + s.dx - 1) / s.dx : 0;
    std::size_t h = header.height > s.y0 ? (header.height - s.y0 + s.dy - 1) / s.dy : 0;
    if (w == 0 || h == 0) continue;
    std::size_t rowBytes = static_cast<std::size_t>((w * bitsPerPixel + 7) / 8);
    std::uint8_t* data = raw.data() + offset;
    if (!Unfilter(data, h, rowBytes, bpp)) return false;
    for (std::size_t y = 0; y < h; ++y) {
      const std::uint8_t* row = data + y * (rowBytes + 1) + 1;
      std::uint32_t* target = &image.pixels[(s.y0 + y * s.dy) * header.width];
      for (std::size_t x = 0; x < w; ++x) target[s.x0 + x * s.dx] = PngPixel(header, colours, row, x);
    }
    offset += h * (rowBytes + 1);
  }
  out = std::move(image);
  return true;
}

// ---------------------------------------------------------------------------------------
// ICO and CUR.

bool DecodeIconImage(Bytes entry, DecodedImage& out) {
  if (entry.Has(0, 8) && std::memcmp(entry.data, kPngSignature, 8) == 0) return DecodePng(entry, out);

  // The header's height covers the colour bitmap and the mask together.
  Dib dib;
  std::size_t headerEnd = 0;
  if (!entry.Has(0, 40) || entry.U32(0) < 40) return false;
  if (!ParseDibHeader(entry, entry.size, dib, headerEnd, false)) return false;
  dib.height /= 2;
  if (dib.height == 0) return false;

  Bytes bits = entry.Sub(headerEnd, entry.size - headerEnd);
  DecodedImage image;
  image.width = static_cast<int>(dib.width);
  image.height = static_cast<int>(dib.height);
  bool anyAlpha = false;
  if (!DecodeDibPixels(dib, bits, image.pixels, anyAlpha)) return false;
  // A 32-bit image whose alpha is all zero was made opaque above; its mask decides.
  const bool useAlpha = dib.bitCount == 32 && anyAlpha;

  std::size_t colourBytes = dib.stride * static_cast<std::size_t>(dib.height);
  std::size_t maskStride = ((static_cast<std::size_t>(dib.width) + 31) / 32) * 4;
  std::size_t maskBytes = maskStride * static_cast<std::size_t>(dib.height);
  if (!useAlpha) {
    if (!bits.Has(colourBytes, maskBytes)) return false;
    const std::uint8_t* mask = bits.data + colourBytes;
    std::size_t w = static_cast<std::size_t>(dib.width), h = static_cast<std::size_t>(dib.height);
    for (std::size_t y = 0; y < h; ++y) {
      const std::uint8_t* row = mask + (h - 1 - y) * maskStride;
      for (std::size_t x = 0; x < w; ++x) {
        if ((row[x >> 3] >> (7 - (x & 7))) & 1) image.pixels[y * w + x] = 0;
      }
    }
  }
  // An image with an alpha channel may come without its mask: the alpha says it all.
  out = std::move(image);
  return true;
}

bool DecodeIconFile(Bytes file, int fitWidth, int fitHeight, DecodedImage& out) {
  if (!file.Has(0, 6)) return false;
  std::uint16_t type = file.U16(2);
  std::uint16_t count = file.U16(4);
  if (file.U16(0) != 0 || (type != 1 && type != 2) || count == 0) return false;
  if (!file.Has(6, std::size_t{count} * 16)) return false;

  // The entry: the largest that fits, else the smallest. A bound of 0 or less leaves that
  // side free.
  const std::int64_t fitW = fitWidth > 0 ? fitWidth : std::numeric_limits<std::int64_t>::max();
  const std::int64_t fitH = fitHeight > 0 ? fitHeight : std::numeric_limits<std::int64_t>::max();
  int bestFit = -1, smallest = -1;
  std::int64_t bestFitArea = -1, smallestArea = 0;
  int bestFitBits = -1;
  for (int i = 0; i < count; ++i) {
    std::size_t e = 6 + static_cast<std::size_t>(i) * 16;
    std::int64_t w = file.data[e] ? file.data[e] : 256;
    std::int64_t h = file.data[e + 1] ? file.data[e + 1] : 256;
    int bitCount = type == 1 ? file.U16(e + 6) : 0;  // cursors keep their hot spot there
    std::int64_t area = w * h;
    if (w <= fitW && h <= fitH && (area > bestFitArea || (area == bestFitArea && bitCount > bestFitBits))) {
      bestFit = i;
      bestFitArea = area;
      bestFitBits = bitCount;
    }
    if (smallest < 0 || area < smallestArea) {
      smallest = i;
      smallestArea = area;
    }
  }
  int chosen = bestFit >= 0 ? bestFit : smallest;
  std::size_t e = 6 + static_cast<std::size_t>(chosen) * 16;
  std::uint32_t size = file.U32(e + 8);
  std::uint32_t offset = file.U32(e + 12);
  if (!file.Has(offset, size)) return false;
  return DecodeIconImage(file.Sub(offset, size), out);
}

bool DecodeAny(Bytes bytes, int fitWidth, int fitHeight, DecodedImage& out) {
  if (bytes.Has(0, 2) && bytes.data[0] == 'B' && bytes.data[1] == 'M') return DecodeBmp(bytes, out);
  if (bytes.Has(0, 8) && std::memcmp(bytes.data, kPngSignature, 8) == 0) return DecodePng(bytes, out);
  if (bytes.Has(0, 4) && bytes.U16(0) == 0 && (bytes.U16(2) == 1 || bytes.U16(2) == 2))
    return DecodeIconFile(bytes, fitWidth, fitHeight, out);
  return false;
}

}  // namespace

bool DecodeImage(const ByteSet& bytes, int fitWidth, int fitHeight, DecodedImage& out) {
  // A picture within the size bounds can still be too large for the memory left.
  try {
    return DecodeAny(Bytes{bytes.data(), bytes.size()}, fitWidth, fitHeight, out);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

bool ZlibInflate(const std::uint8_t* data, std::size_t size, std::size_t maxOutput,
                 std::vector<std::uint8_t>& out) {
  out.clear();
  if (data == nullptr || size < 6) return false;
  const std::uint8_t cmf = data[0], flg = data[1];
  if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7) return false;
  if (((cmf << 8) | flg) % 31 != 0) return false;
  if (flg & 0x20) return false;  // preset dictionaries are not used by any picture format
  try {
    Inflater inflater(data + 2, size - 2, maxOutput, out);
    if (!inflater.Run()) {
      out.clear();
      return false;
    }
    std::size_t end = 2 + inflater.BytePosition();
    if (size - end < 4) {
      out.clear();
      return false;
    }
    std::uint32_t stored = (static_cast<std::uint32_t>(data[end]) << 24) |
                           (static_cast<std::uint32_t>(data[end + 1]) << 16) |
                           (static_cast<std::uint32_t>(data[end + 2]) << 8) | data[end + 3];
    if (stored != Adler32(out)) {
      out.clear();
      return false;
    }
    return true;
  } catch (const std::bad_alloc&) {
    out.clear();
    return false;
  } catch (const std::length_error&) {
    out.clear();
    return false;
  }
}

}  // namespace tarvik
