// Filling the object from BMP file bytes, a BMP file, a bitmap handle, the clipboard, a
// bitmap handed over whole, or nothing (a blank image), and the system folders.
#include <shlobj.h>

#include <cstring>
#include <utility>

#include "system/dib_info.h"
#include "bitmap/new_bitmap_ops.h"
#include "common/bmp_file.h"
#include "system/handles.h"
#include "system/runtime.h"

namespace tarvik {

namespace {

// The shortest input that can hold a file header, an info header and one pixel byte.
constexpr std::size_t kShortestBmpFile = 55;
constexpr std::size_t kFolderBufferChars = 260;
constexpr char kLoadFileName[] = "新位图操作类_载入位图.bmp";

// The length of the packed bitmap BuildPackedDib makes for these values, counted without
// overflow.
std::int64_t PackedLength(std::int64_t width, std::int64_t height, int bitCount) {
  const std::int64_t stride = ((width * bitCount + 31) / 32) * 4;
  const std::int64_t entries = ColourTableEntries(static_cast<std::uint32_t>(bitCount));
  return kInfoHeaderBytes + 4 * entries + stride * height;
}

// True when the info header that starts these bytes names that image: the same full
// width and height, one plane and the same bit count.
bool NamesImage(const ByteSet& header, std::int32_t width, std::int32_t height, int bitCount) {
  return static_cast<std::int32_t>(ReadLe(header, 4, 4)) == width &&
         static_cast<std::int32_t>(ReadLe(header, 8, 4)) == height && ReadLe(header, 12, 2) == 1 &&
         static_cast<int>(ReadLe(header, 14, 2)) == bitCount;
}

// True when the path's last character (not the second byte of a double-byte one) is "\".
bool EndsWithSeparator(const Text& path) {
  bool last = false;
  for (std::size_t i = 0; i < path.size(); ++i) {
    last = path[i] == '\\';
    if (IsLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) ++i;
  }
  return last;
}

}  // namespace

bool NewBitmapOps::IsSupportedBitCount(int bitCount) {
  switch (bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: return true;
    default: return false;
  }
}

bool NewBitmapOps::MakeImage(std::int32_t width, std::int32_t height, int bitCount, HDC reference) {
  // A refused packed bitmap leaves nothing for CreateDIBSection to read its description
  // from, so no section is made at all.
  if (!BuildPackedDib(width, height, bitCount)) return false;
  const HDC dc = CreateCompatibleDC(reference);
  void* bits = nullptr;
  const HBITMAP section = CreateDIBSection(reference, reinterpret_cast<const BITMAPINFO*>(packedDib_.data()),
                                           DIB_RGB_COLORS, &bits, nullptr, 0);
  section_.Hold(dc, section, bits);
  return true;
}

bool NewBitmapOps::ImageFrom(HDC source, int x, int y, std::int32_t width, std::int32_t height, int bitCount,
                             HDC reference) {
  if (!MakeImage(width, height, bitCount, reference)) return false;
  BitBlt(section_.dc.get(), 0, 0, width, height, source, x, y, SRCCOPY);
  FinishImage();
  return true;
}

void NewBitmapOps::FinishImage() {
  // GDI may still hold drawing back in a batch; the pixels are read straight from the
  // section's memory.
  GdiFlush();
  SyncPixels();
}

Text NewBitmapOps::GetSpecialFolder(Optional<int> kind) {
  char buffer[kFolderBufferChars + 1];
  std::memset(buffer, ' ', kFolderBufferChars);
  buffer[kFolderBufferChars] = 0;
  int which = kind.value_or(0);
  if (which == 0) which = 3;

  int csidl = -1;
  switch (which) {
    case 1: csidl = CSIDL_PERSONAL; break;
    case 2: csidl = CSIDL_FAVORITES; break;
    case 3: csidl = CSIDL_DESKTOPDIRECTORY; break;
    case 4: csidl = CSIDL_FONTS; break;
    case 5: csidl = CSIDL_STARTMENU; break;
    case 6: csidl = CSIDL_PROGRAMS; break;
    case 7: csidl = CSIDL_STARTUP; break;
    case 8: csidl = CSIDL_APPDATA; break;
    case 12: csidl = CSIDL_INTERNET_CACHE; break;
    default: break;
  }
  bool found = false;
  if (csidl >= 0) {
    found = SHGetSpecialFolderPathA(nullptr, buffer, csidl, FALSE) != FALSE;
  } else {
    // These calls answer with the length they would need when the buffer is too small,
    // having written nothing: only a length that fits means a path.
    UINT length = 0;
    if (which == 9) length = GetWindowsDirectoryA(buffer, kFolderBufferChars);
    if (which == 10) length = GetSystemDirectoryA(buffer, kFolderBufferChars);
    if (which == 11) length = GetTempPathA(kFolderBufferChars, buffer);
    found = length > 0 && length < kFolderBufferChars;
  }
  if (!found) return Text();
  Text path(buffer);
  if (!EndsWithSeparator(path)) path += '\\';
  return path;
}

bool NewBitmapOps::载入位图(const ByteSet& bmpBytes) {
  const Text path = GetSpecialFolder(11) + kLoadFileName;
  // Only a file this call made is read: should it not be made, whatever stands under
  // the name (someone else's file, or a link) is left unread.
  if (!WriteBytesToFile(path, bmpBytes)) {
    Clear();
    return false;
  }
  const bool loaded = LoadFromFile(path);
  DeleteFileByPath(path);
  return loaded;
}

bool NewBitmapOps::LoadFromBmpBytes(const ByteSet& bmpBytes) {
  Clear();
  if (bmpBytes.size() < kShortestBmpFile) return false;
  // The low halves of biWidth and biHeight, biPlanes and biBitCount.
  const std::int32_t width = static_cast<std::int32_t>(ReadLe(bmpBytes, 18, 2));
  const std::int32_t height = static_cast<std::int32_t>(ReadLe(bmpBytes, 22, 2));
  const std::uint32_t planes = ReadLe(bmpBytes, 26, 2);
  const int bitCount = static_cast<int>(ReadLe(bmpBytes, 28, 2));
  if (width < 1 || height < 1) return false;
  // Every bitmap has one plane, and the class makes images of these bit counts only.
  if (planes != 1 || !IsSupportedBitCount(bitCount)) return false;
  // The packed bitmap is the input's last bytes: they must all be there, after a file
  // header, before anything is made from them.
  const std::int64_t length = PackedLength(width, height, bitCount);
  if (static_cast<std::int64_t>(kBmpFileHeaderBytes) + length > static_cast<std::int64_t>(bmpBytes.size())) {
    return false;
  }
  if (!CreateBlank(width, height, bitCount)) return false;
  if (static_cast<std::int64_t>(packedDib_.size()) != length) {
    Clear();
    return false;
  }
  std::memcpy(packedDib_.data(), bmpBytes.data() + (bmpBytes.size() - packedDib_.size()), packedDib_.size());
  // From here the queries, the file bytes and a copy read the kept header. In a longer
  // input it is not the one judged above, and its full width and height may be more than
  // the low halves: it is kept only when it names the image just made, so that the
  // object reports the size and depth of its pixels and its file bytes load again as the
  // same image. Nor may the header claim to be longer than the bytes.
  if (!NamesImage(packedDib_, width, height, bitCount) ||
      ReadLe(packedDib_, 0, 4) > static_cast<std::uint64_t>(packedDib_.size())) {
    Clear();
    return false;
  }
  const std::size_t bytes = PixelBytesToCopy();
  if (bytes) std::memcpy(section_.bits, GetPixelDataPointer(), bytes);
  return true;
}

bool NewBitmapOps::LoadFromFile(const Text& path) {
  // Without LR_CREATEDIBSECTION the system gives a bitmap in the display's format.
  GdiObject<HBITMAP> bitmap(static_cast<HBITMAP>(
      LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)));
  return LoadFromBitmapHandle(bitmap.get(), 0);
}

bool NewBitmapOps::LoadFromBitmapHandle(HBITMAP bitmap, Optional<int> bitCount) {
  Clear();
  BITMAP description{};
  if (!bitmap || !GetObjectA(bitmap, sizeof description, &description)) return false;
  MemoryDc source(screenDc_.get());
  SelectGuard selected(source.get(), bitmap);
  // A bitmap that another device context holds cannot be selected here; copying from
  // this one would give its blank default pixel, not the bitmap.
  if (!selected.previous()) return false;
  int bits = bitCount.value_or(0);
  if (bits == 0) bits = description.bmBitsPixel;
  return ImageFrom(source.get(), 0, 0, description.bmWidth, description.bmHeight, bits, screenDc_.get());
}

void NewBitmapOps::AttachBitmap(HBITMAP bitmap, HDC dc, const ByteSet& packedBytes) {
  (void)dc;
  // Taken before Clear: the bytes may be this object's own, which Clear lets go.
  ByteSet bytes = CopyOf(packedBytes);
  Clear();
  // With neither a bitmap nor bytes the object holds no image, and Clear would then not
  // release a memory device context made for it.
  if (!bitmap && bytes.empty()) return;
  packedDib_ = std::move(bytes);
  section_.Hold(CreateCompatibleDC(screenDc_.get()), bitmap, nullptr);
}

bool NewBitmapOps::LoadFromClipboard(Optional<int> bitCount) {
  Clear();
  if (!OpenClipboard(nullptr)) return false;
  // The clipboard's bitmap stays the clipboard's: it is only read.
  const HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  const bool loaded = LoadFromBitmapHandle(bitmap, bitCount);
  CloseClipboard();
  return loaded;
}

bool NewBitmapOps::CreateBlank(std::int32_t width, std::int32_t height, int bitCount) {
  Clear();
  if (!MakeImage(width, height, bitCount, screenDc_.get())) return false;
  FinishImage();
  return true;
}

}  // namespace tarvik
