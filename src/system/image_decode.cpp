// The program's own pictures and the BMP bytes it makes, decoded by Windows. Only the
// three containers that the program has pictures in are taken, each by its signature;
// the size bound keeps a snapshot of a huge window from taking the process's memory
// (such a snapshot shows nothing).
#include "system/image_decode.h"

#include <cstring>
#include <new>
#include <utility>

namespace tarvik {
namespace {

using Microsoft::WRL::ComPtr;

constexpr UINT kMaxSide = 16384;
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 26;

bool SizeAcceptable(UINT width, UINT height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
         std::uint64_t{width} * height <= kMaxPixels;
}

// The head of an ICO or CUR file and its first directory entry, as stored.
#pragma pack(push, 2)
struct IconFileHead {
  WORD reserved, type, count;
  BYTE width, height, colours, reserved2;
  WORD hotX, hotY;  // planes and bit count in an icon
  DWORD size, offset;
};
#pragma pack(pop)
static_assert(sizeof(IconFileHead) == 6 + 16, "ICO/CUR head layout");

bool StartsWith(const ByteSet& b, const std::uint8_t* signature, std::size_t n) {
  return b.size() >= n && std::memcmp(b.data(), signature, n) == 0;
}

const std::uint8_t kBmpSignature[] = {'B', 'M'};
const std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
const std::uint8_t kIcoSignature[] = {0, 0, 1, 0};
const std::uint8_t kCurSignature[] = {0, 0, 2, 0};

// The decoder for the bytes' container, none for any other.
const CLSID* DecoderFor(const ByteSet& bytes) {
  if (StartsWith(bytes, kBmpSignature, sizeof kBmpSignature)) return &CLSID_WICBmpDecoder;
  if (StartsWith(bytes, kPngSignature, sizeof kPngSignature)) return &CLSID_WICPngDecoder;
  if (StartsWith(bytes, kIcoSignature, sizeof kIcoSignature)) return &CLSID_WICIcoDecoder;
  return nullptr;
}

// The source's pixels, converted to straight 32-bit BGRA (0xAARRGGBB in memory order).
bool CopyBgra(IWICImagingFactory* factory, IWICBitmapSource* source, DecodedImage& out) {
  UINT width = 0, height = 0;
  if (FAILED(source->GetSize(&width, &height)) || !SizeAcceptable(width, height)) return false;
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(converter.GetAddressOf())) ||
      FAILED(converter->Initialize(source, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom)))
    return false;
  DecodedImage image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.pixels.resize(std::size_t{width} * height);
  const UINT bytes = static_cast<UINT>(image.pixels.size() * 4);
  if (FAILED(converter->CopyPixels(nullptr, width * 4, bytes, reinterpret_cast<BYTE*>(image.pixels.data()))))
    return false;
  out = std::move(image);
  return true;
}

// Of several images (an icon's), the largest that fits, else the smallest. False when
// there is none: Wine's icon decoder would give the first directory entry of an icon
// that declares no image.
bool ChooseFrame(IWICBitmapDecoder* decoder, int fitWidth, int fitHeight, UINT& chosen) {
  UINT count = 0;
  if (FAILED(decoder->GetFrameCount(&count)) || count == 0) return false;
  chosen = 0;
  if (count == 1) return true;
  const std::uint64_t fitW = fitWidth > 0 ? static_cast<std::uint64_t>(fitWidth) : UINT64_MAX;
  const std::uint64_t fitH = fitHeight > 0 ? static_cast<std::uint64_t>(fitHeight) : UINT64_MAX;
  UINT bestFit = count, smallest = count;
  std::uint64_t bestFitArea = 0, smallestArea = 0;
  for (UINT i = 0; i < count; ++i) {
    ComPtr<IWICBitmapFrameDecode> frame;
    UINT w = 0, h = 0;
    if (FAILED(decoder->GetFrame(i, frame.GetAddressOf())) || FAILED(frame->GetSize(&w, &h))) continue;
    const std::uint64_t area = std::uint64_t{w} * h;
    if (w <= fitW && h <= fitH && (bestFit == count || area > bestFitArea)) {
      bestFit = i;
      bestFitArea = area;
    }
    if (smallest == count || area < smallestArea) {
      smallest = i;
      smallestArea = area;
    }
  }
  if (bestFit < count) chosen = bestFit;
  else if (smallest < count) chosen = smallest;
  return true;
}

bool DecodePicture(IWICImagingFactory* factory, const CLSID& decoderClass, const ByteSet& bytes, int fitWidth,
                   int fitHeight, DecodedImage& out) {
  ComPtr<IWICStream> stream;
  if (FAILED(factory->CreateStream(stream.GetAddressOf())) ||
      FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()))))
    return false;
  ComPtr<IWICBitmapDecoder> decoder;
  if (FAILED(CoCreateInstance(decoderClass, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(decoder.GetAddressOf()))) ||
      FAILED(decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand)))
    return false;
  UINT chosen = 0;
  ComPtr<IWICBitmapFrameDecode> frame;
  if (!ChooseFrame(decoder.Get(), fitWidth, fitHeight, chosen) ||
      FAILED(decoder->GetFrame(chosen, frame.GetAddressOf())))
    return false;
  if (!CopyBgra(factory, frame.Get(), out)) return false;
  // The program's BMP files are plain RGB: a 32-bit pixel's fourth byte is no alpha.
  if (decoderClass == CLSID_WICBmpDecoder)
    for (std::uint32_t& p : out.pixels) p |= 0xFF000000u;
  return true;
}

// The imaging component takes no cursor files: the cursor Windows makes of them is read.
bool DecodeCursor(IWICImagingFactory* factory, const ByteSet& bytes, DecodedImage& out) {
  const UniqueCursor cursor = CursorFromBytes(bytes);
  if (!cursor) return false;
  ComPtr<IWICBitmap> bitmap;
  return SUCCEEDED(factory->CreateBitmapFromHICON(cursor.get(), bitmap.GetAddressOf())) &&
         CopyBgra(factory, bitmap.Get(), out);
}

}  // namespace

PictureDecoder::PictureDecoder() {
  CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(factory_.GetAddressOf()));
}

bool PictureDecoder::Decode(const ByteSet& bytes, int fitWidth, int fitHeight, DecodedImage& out) const {
  if (!factory_) return false;
  // A picture within the size bound can still be too large for the memory left.
  try {
    if (StartsWith(bytes, kCurSignature, sizeof kCurSignature)) return DecodeCursor(factory_.Get(), bytes, out);
    const CLSID* decoder = DecoderFor(bytes);
    return decoder && DecodePicture(factory_.Get(), *decoder, bytes, fitWidth, fitHeight, out);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void ComposeOverWhite(DecodedImage& image) {
  for (std::uint32_t& p : image.pixels) {
    const std::uint32_t a = p >> 24;
    auto mix = [a](std::uint32_t c) { return (c * a + 255 * (255 - a) + 127) / 255; };
    p = (mix((p >> 16) & 0xFF) << 16) | (mix((p >> 8) & 0xFF) << 8) | mix(p & 0xFF);
  }
}

UniqueCursor CursorFromBytes(const ByteSet& bytes) {
  IconFileHead head;
  if (bytes.size() < sizeof head) return {};
  std::memcpy(&head, bytes.data(), sizeof head);
  if (head.reserved != 0 || (head.type != 1 && head.type != 2) || head.count == 0) return {};
  const int width = head.width ? head.width : 256;
  const int height = head.height ? head.height : 256;
  if (head.offset > bytes.size() || head.size > bytes.size() - head.offset || head.size < 40) return {};
  if (head.type == 1) {
    return UniqueCursor(CreateIconFromResourceEx(const_cast<std::uint8_t*>(bytes.data() + head.offset), head.size,
                                                 TRUE, 0x00030000, width, height, 0));
  }
  // A cursor resource is the image preceded by its hot spot.
  ByteSet resource(4 + head.size);
  std::memcpy(resource.data(), &head.hotX, 2);
  std::memcpy(resource.data() + 2, &head.hotY, 2);
  std::memcpy(resource.data() + 4, bytes.data() + head.offset, head.size);
  return UniqueCursor(CreateIconFromResourceEx(resource.data(), static_cast<DWORD>(resource.size()), FALSE,
                                               0x00030000, width, height, 0));
}

}  // namespace tarvik
