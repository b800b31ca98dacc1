// The bitmap class: one device-independent bitmap kept in three forms that its
// operations hold in step: a DIB section selected into the object's own memory device
// context (the master copy of the pixels), a packed copy of it in one byte set (header,
// colour table, pixel rows) from which BMP file bytes are made, and three built-in
// palettes of 2, 16 and 256 colours for the packed bitmaps of 1, 4 and 8 bits.
//
// The operations are virtual and stand in the class's method table in a fixed order;
// they call one another through it. Objects live on the user-interface thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "bitmap/selected_section.h"
#include "common/text.h"

namespace tarvik {

class NewBitmapOps {
 public:
  // Makes an object that holds its palettes and the screen's device context and no
  // image. Running out of memory for it is a fatal runtime error.
  static std::unique_ptr<NewBitmapOps> Make();

  NewBitmapOps();
  // Releases whatever Destroy has not released yet.
  virtual ~NewBitmapOps();
  NewBitmapOps(const NewBitmapOps&) = delete;
  NewBitmapOps& operator=(const NewBitmapOps&) = delete;

  // ---- method table, in its order ----

  virtual void Destroy();
  // A new object with duplicates of the palettes and the packed bitmap, and device
  // contexts, DIB section and pixel memory of its own.
  virtual std::unique_ptr<NewBitmapOps> Clone();
  virtual void Clear();
  virtual void InitPalettes();

  // Loads BMP file bytes by way of a temporary file "新位图操作类_载入位图.bmp" in the
  // temporary folder, written, loaded as a file and deleted within the call. False, with
  // the object empty, when the bytes cannot be written there as a file of our own.
  virtual bool 载入位图(const ByteSet& bmpBytes);
  // A BMP file: 14-byte file header, 40-byte info header, the colour table its bit count
  // implies and the pixel rows; the last bytes of the input become the packed bitmap.
  // False, with the object empty, for input too short for the size and depth it names,
  // for a plane count other than 1 or a bit count other than 1, 4, 8, 16, 24 and 32, and
  // when the info header among the last bytes names another image than the file's own.
  virtual bool LoadFromBmpBytes(const ByteSet& bmpBytes);
  // Reads a BMP file as a device-dependent bitmap, so the image has the display's depth.
  virtual bool LoadFromFile(const Text& path);
  // Copies a bitmap that stays the caller's, at its own bit count when none is given or
  // 0 is given. False for a handle that is no bitmap, for a bitmap that another device
  // context holds (it cannot be read from here), and for an unsupported bit count.
  virtual bool LoadFromBitmapHandle(HBITMAP bitmap, Optional<int> bitCount = {});
  // The icon drawn on white; width, height and bit count are 32 when omitted. True when
  // a DIB section was made.
  virtual bool LoadFromIcon(HICON icon, Optional<int> width = {}, Optional<int> height = {},
                            Optional<int> bitCount = {});
  // A rectangle of the primary display; width and height reach its right and bottom
  // edges when omitted or 0, the bit count is the display's when omitted or 0.
  virtual bool CaptureScreen(Optional<int> x = {}, Optional<int> y = {}, Optional<int> width = {},
                             Optional<int> height = {}, Optional<int> bitCount = {});
  // A rectangle of a window's client area, cut out of the whole window printed once;
  // width and height reach the client area's edges when omitted or 0, the bit count is
  // 24 when omitted or 0. False for a minimised, hidden or unanswering window.
  virtual bool CaptureWindow(HWND window, Optional<int> x = {}, Optional<int> y = {}, Optional<int> width = {},
                             Optional<int> height = {}, Optional<int> bitCount = {});

  // Copies the rectangle of dc into the object at the given bit count (1, 4, 8, 16, 24
  // or 32). The object is emptied first, also when the request is refused. dc stays the
  // caller's. False for another bit count and for a negative or oversized rectangle.
  virtual bool CaptureFromDc(HDC dc, const RECT& rectangle, int bitCount);

  // Takes the bitmap over whole (the object deletes it from now on) with a copy of the
  // packed bytes as they are; the device context is not used. The packed bitmap is not
  // refreshed from such a bitmap.
  virtual void AttachBitmap(HBITMAP bitmap, HDC dc, const ByteSet& packedBytes);
  // The clipboard's bitmap, which stays the clipboard's; the bit count as for
  // LoadFromBitmapHandle.
  virtual bool LoadFromClipboard(Optional<int> bitCount = {});
  // An image whose every pixel byte is 0. False, with the object empty, for a bit count
  // other than 1, 4, 8, 16, 24 and 32 and for a negative or oversized size.
  virtual bool CreateBlank(std::int32_t width, std::int32_t height, int bitCount);

  // Brings the packed pixel area up to date from the DIB section.
  virtual void SyncPixels();
  // Replaces the packed bitmap by a blank one with the matching palette. False, with
  // nothing changed, for a bit count other than 1, 4, 8, 16, 24 and 32, for a negative
  // width or height, and for a size whose byte count does not fit in 32 bits.
  virtual bool BuildPackedDib(std::int32_t width, std::int32_t height, int bitCount);

  // Makes the image again at another bit count. False, with nothing changed, without
  // an image and for an unsupported bit count.
  virtual bool ChangeBitDepth(int bitCount);
  // Rebuilds target just large enough to hold the width x height rectangle at (x, y) of
  // this image at (targetX, targetY), and copies it there. Width and height are this
  // image's when omitted, the others 0. False, with target untouched, without an image
  // and for negative sizes or places.
  virtual bool CopyRectTo(NewBitmapOps& target, Optional<int> x = {}, Optional<int> y = {},
                          Optional<int> width = {}, Optional<int> height = {}, Optional<int> targetX = {},
                          Optional<int> targetY = {});

  virtual HBITMAP GetBitmapHandle() const;
  virtual HDC GetMemoryDc() const;
  // Read from the packed header; 0 while no packed bitmap is held.
  virtual std::int32_t GetWidth() const;
  virtual std::int32_t GetHeight() const;
  virtual std::int32_t GetBitCount() const;
  // Read from the DIB section; 0 while there is none.
  virtual std::int32_t GetBitmapWidth() const;
  virtual std::int32_t GetBitmapHeight() const;
  virtual std::int32_t GetBitmapBitCount() const;
  // Addresses into the packed bitmap, valid until it is next replaced.
  virtual std::uint8_t* GetInfoPointer();
  virtual std::uint8_t* GetPixelDataPointer();
  virtual std::int32_t GetPixelDataSize() const;
  virtual std::uint8_t* GetPalettePointer();
  virtual std::int32_t GetPaletteSize() const;
  // 2, 16 or 256 for a header of 1, 4 or 8 bits, else 0; missing bytes count as 0.
  virtual std::int32_t GetPaletteEntryCount(const ByteSet& headerBytes) const;
  virtual std::int32_t GetRowStride() const;
  // The bytes of a pixel row of that many bits, brought up to a multiple of 4.
  virtual std::int32_t RowBytesForBits(std::int32_t bits) const;
  virtual ByteSet InfoHeaderToBytes(const BITMAPINFOHEADER& header) const;
  virtual ByteSet FileHeaderToBytes(const BITMAPFILEHEADER& header) const;
  // A complete BMP file: the 14-byte file header, then the packed bitmap.
  virtual ByteSet ToBmpFileBytes();

  // The packed pixel rows, brought up to date first.
  virtual ByteSet GetPixelBytes();
  // (0, 0) is the top-left pixel; CLR_INVALID outside the image.
  virtual COLORREF GetPixelColor(int x, int y);
  // Writes the DIB section only; the packed rows follow when they are next read.
  virtual bool SetPixelColor(int x, int y, COLORREF colour);
  // Replaces the clipboard's content by a device-dependent copy of the image; leaves the
  // clipboard alone when it cannot be opened or no copy can be made.
  virtual bool CopyToClipboard();
  // Paints the image unscaled at the top-left corner of the window's client area (the
  // screen's for window 0), outside the window's own painting.
  virtual bool DrawToWindow(HWND window);

  // ---- outside the method table ----

  // A folder of the system with a trailing "\", empty text when it cannot be had:
  // 1 documents, 2 favourites, 3 (also 0 and omitted) desktop, 4 fonts, 5 start menu,
  // 6 programs, 7 startup, 8 application data, 9 Windows, 10 system, 11 temporary files,
  // 12 Internet cache.
  static Text GetSpecialFolder(Optional<int> kind = {});

  void Initialize();
  // The release steps of Destroy.
  void ReleaseResources();

  // ---- the record, for reading ----

  const ByteSet& MonochromePalette() const { return monochromePalette_; }
  const ByteSet& Vga16Palette() const { return vga16Palette_; }
  const ByteSet& Cube256Palette() const { return cube256Palette_; }
  HDC ScreenDc() const { return screenDc_.get(); }
  HGDIOBJ PreviousObject() const { return section_.previous; }
  const ByteSet& PackedDib() const { return packedDib_; }
  void* DibBits() const { return section_.bits; }
  bool PixelsDirty() const { return pixelsDirty_; }

 private:
  // A zero-filled byte set; running out of memory for one is a fatal runtime error.
  static ByteSet NewBytes(std::size_t length);
  static ByteSet CopyOf(const ByteSet& bytes);
  // The pixel bytes that can pass between the DIB section's memory and the packed pixel
  // area: GetPixelDataSize, less when either holds fewer; 0 when one of them is missing.
  std::size_t PixelBytesToCopy();
  // Gives copy a memory device context and a DIB section of its own that read pixel for
  // pixel as this object's section.
  void CopySectionInto(NewBitmapOps& copy);
  static bool IsSupportedBitCount(int bitCount);
  // The built-in palette a packed bitmap of 1, 4 or 8 bits takes; none for other counts.
  const ByteSet* BuiltInPalette(int bitCount) const;
  // A blank packed bitmap, and a DIB section made from its header and colour table
  // against reference and selected into a memory device context of the object's own.
  // False, with nothing made, when the packed bitmap is refused.
  bool MakeImage(std::int32_t width, std::int32_t height, int bitCount, HDC reference);
  // A new image (MakeImage) holding the width x height rectangle of source at (x, y).
  bool ImageFrom(HDC source, int x, int y, std::int32_t width, std::int32_t height, int bitCount, HDC reference);
  // Waits for the drawing to reach the DIB section and copies its pixels into the
  // packed bitmap.
  void FinishImage();
  // Brings the packed rows up to date when pixels were written since they last were.
  void RefreshPixels();

  ByteSet monochromePalette_;
  ByteSet vga16Palette_;
  ByteSet cube256Palette_;
  UniqueScreenDc screenDc_;
  // The DIB section in the memory device context, with the object it displaced there
  // and, for a section of the class's own making, its pixel address.
  SelectedSection section_;
  ByteSet packedDib_;
  bool pixelsDirty_ = false;
};

// The device context's area as the bytes of a BMP file at the bit count, through one
// object of the class made and destroyed within the call.
ByteSet AreaToBmpFileBytes(HDC dc, const RECT& area, int bitCount);

}  // namespace tarvik
