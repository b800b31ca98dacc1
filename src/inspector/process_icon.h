// The icon of a process's file, turned into BMP file bytes for a picture box.
#pragma once

#include <windows.h>

#include "common/text.h"

namespace tarvik {

// The shell's large icon for the file; 0 when it gives none. The caller owns the icon
// and destroys it (DestroyIcon).
HICON GetFileIconHandle(const Text& path);

// The icon drawn at the top-left corner of a width x height square of the background
// colour, stretched to that size, as the bytes of a 32-bit BMP file. The square has the
// colour format of window's device context (0: the screen). An omitted width or height is
// 32 and an omitted background white; a value given as 0 is used as 0. With icon 0 the
// square is plain background. The icon stays the caller's.
ByteSet IconToBmpBytes(HWND window, HICON icon, Optional<int> width = {}, Optional<int> height = {},
                       Optional<COLORREF> background = {});

}  // namespace tarvik
