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

  // Loading and the icon, screen and window captures follow here.

  // Copies the rectangle of dc into the object at the given bit count (1, 4, 8, 16, 24
  // or 32). The object is emptied first, also when the request is refused. dc stays the
  // caller's. False for another bit count and for a negative or oversized rectangle.
  virtual bool CaptureFromDc(HDC dc, const RECT& rectangle, int bitCount);

  // Attaching a bitmap, the clipboard and blank images follow here.

  // Brings the packed pixel area up to date from the DIB section.
  virtual void SyncPixels();
  // Replaces the packed bitmap by a blank one with the matching palette. False, with
  // nothing changed, for a bit count other than 1, 4, 8, 16, 24 and 32, for a negative
  // width or height, and for a size whose byte count does not fit in 32 bits.
  virtual bool BuildPackedDib(std::int32_t width, std::int32_t height, int bitCount);

  // Bit-depth change and copying between objects follow here.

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

  // Pixel access, the clipboard and drawing follow here.

  // ---- outside the method table ----

  void Initialize();
  // The release steps of Destroy.
  void ReleaseResources();

  // ---- the record, for reading ----

  const ByteSet& MonochromePalette() const { return monochromePalette_; }
  const ByteSet& Vga16Palette() const { return vga16Palette_; }
  const ByteSet& Cube256Palette() const { return cube256Palette_; }
  HDC ScreenDc() const { return screenDc_; }
  HGDIOBJ PreviousObject() const { return previousObject_; }
  const ByteSet& PackedDib() const { return packedDib_; }
  void* DibBits() const { return dibBits_; }
  bool PixelsDirty() const { return pixelsDirty_; }

 private:
  // A zero-filled byte set; running out of memory for one is a fatal runtime error.
  static ByteSet NewBytes(std::size_t length);
  static ByteSet CopyOf(const ByteSet& bytes);
  // The pixel bytes that can pass between the DIB section's memory and the packed pixel
  // area: GetPixelDataSize, less when either holds fewer; 0 when one of them is missing.
  std::size_t PixelBytesToCopy();
  // Makes MemoryDc and the DIB section from the packed header and colour table.
  void MakeDibSection(HDC reference);

  ByteSet monochromePalette_;
  ByteSet vga16Palette_;
  ByteSet cube256Palette_;
  HDC screenDc_ = nullptr;
  HDC memoryDc_ = nullptr;
  HBITMAP dibSection_ = nullptr;
  HGDIOBJ previousObject_ = nullptr;
  ByteSet packedDib_;
  void* dibBits_ = nullptr;
  bool pixelsDirty_ = false;
};

}  // namespace tarvik
