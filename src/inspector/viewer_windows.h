// The inspector's two small windows: a slider that sets the opacity of the selected
// row's window, and a large view of the last captured window image.
#pragma once

#include <windows.h>

#include "common/text.h"
#include "system/runtime.h"

namespace tarvik {

namespace transparencywin {
constexpr Ctl Slider{WindowId::Transparency, "滑块条1"};
}
namespace snapshotwin {
constexpr Ctl Picture{WindowId::Snapshot, "图片框1"};
}

// Makes the window layered with the given opacity (its lowest byte). A colour key other
// than 0 makes that colour see-through as well; click-through lets the mouse pass to
// what lies beneath. The window keeps its other extended styles.
void SetWindowAlpha(HWND window, int alpha, Optional<COLORREF> colourKey = {},
                    Optional<bool> clickThrough = {});

void OnHandleMenuTransparency(const EventArgs&);
void OnTransparencyWindowCreated(const EventArgs&);
void OnTransparencySliderChanged(const EventArgs&);

void OnPreviewPicturePressed(const EventArgs&);
void OnSnapshotWindowCreated(const EventArgs&);
void OnSnapshotWindowResized(const EventArgs&);
void OnSnapshotPicturePressed(const EventArgs&);

}  // namespace tarvik
