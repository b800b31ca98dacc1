// The probe: dragging from the probe picture over any window inspects it, framing it on
// the screen and showing its program's icon.
#pragma once

#include <windows.h>

#include "common/text.h"
#include "system/runtime.h"

namespace tarvik {

void OnDetectorPressed(const EventArgs&);
void OnDetectorTimerTick(const EventArgs&);
void OnDetectorReleased(const EventArgs&);

// Marks every window on the screen to repaint, which wipes any frame drawn over it as
// each window paints. Waits for nobody.
bool MarkAllWindowsToRepaint();
// The marks, then our own windows repainted at once and the other programs' as far as a
// helper gets them to within a bound: for a frame drawn right after, which late
// repaints would paint over.
bool RepaintAllWindows();
void HighlightWindowFromHandleEdit();
// A not-XOR outline of the window's rectangle straight on the screen; drawing it again
// with the same pen restores the pixels. Width 0 means 3, colour 0 means red.
void DrawWindowFrame(HWND window, Optional<int> width = {}, Optional<COLORREF> colour = {},
                     Optional<bool> blink = {});
// Waits while processing messages; unit 0 ms, 1 s, 2 min, 3 h, else ms per unit.
bool WaitPumpingMessages(int amount, Optional<int> unit = {});

}  // namespace tarvik
