#include "inspector/process_icon.h"

#include <shellapi.h>

#include "bitmap/new_bitmap_ops.h"
#include "system/handles.h"

namespace tarvik {

HICON GetFileIconHandle(const Text& path) {
  // Asked about an empty path, some shells answer with an icon all the same; no file
  // means no icon.
  if (path.empty()) return nullptr;
  SHFILEINFOA info{};
  // A shell that fails can leave a stale handle in the record: only a successful call
  // hands over an icon.
  if (!SHGetFileInfoA(path.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info, SHGFI_ICON)) return nullptr;
  return info.hIcon;
}

ByteSet IconToBmpBytes(HWND window, HICON icon, Optional<int> width, Optional<int> height,
                       Optional<COLORREF> background) {
  const int w = width.value_or(32);
  const int h = height.value_or(32);
  const RECT rectangle{0, 0, w, h};
  WindowDc dc(window);
  MemoryDc memory(dc.get());
  GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(dc.get(), w, h));
  SelectGuard selected(memory.get(), bitmap.get());
  GdiObject<HBRUSH> brush(CreateSolidBrush(background.value_or(0xFFFFFF)));
  FillRect(memory.get(), &rectangle, brush.get());
  // Fails for icon 0, which leaves the plain background.
  DrawIconEx(memory.get(), 0, 0, icon, w, h, 0, nullptr, DI_NORMAL);
  return AreaToBmpFileBytes(memory.get(), rectangle, 32);
}

}  // namespace tarvik
