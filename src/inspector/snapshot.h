// A window's image as the bytes of a BMP file held in memory.
#pragma once

#include <windows.h>

#include "common/text.h"

namespace tarvik {

// The whole window, frame included, as the window itself draws it, at the screen's
// depth: file header, 40-byte information header, bottom-up pixel rows. Empty when the
// handle is no window, its thread does not answer, it cannot be printed, or its pixels
// at 4 bytes each would take more than 128 MiB.
ByteSet CaptureWindowSnapshot(HWND window);

}  // namespace tarvik
