#include "inspector/viewer_windows.h"

#include "inspector/globals.h"
#include "inspector/main_window.h"
#include "inspector/window_operations.h"
#include "system/waits.h"

namespace tarvik {

namespace {

// The window of the list's selected row; 0 when no row is selected, or when the main
// window has been closed while this one stayed open: then there is no list to read.
HWND SelectedRowWindow() {
  if (!IsWindowOpen(WindowId::Main)) return nullptr;
  return SelectedWindowHandle();
}

}  // namespace

void SetWindowAlpha(HWND window, int alpha, Optional<COLORREF> colourKey, Optional<bool> clickThrough) {
  if (!NamesOneWindow(window)) return;
  const COLORREF key = colourKey.value_or(0);
  const bool through = clickThrough.value_or(false);
  const BYTE opacity = static_cast<BYTE>(alpha & 0xFF);
  DWORD flags = LWA_ALPHA;
  if (key != 0) flags = opacity == 0 ? LWA_COLORKEY : (LWA_COLORKEY | LWA_ALPHA);
  // The style change is sent to the window's thread and waited for.
  RunForWindow(window, [window, key, through, opacity, flags]() -> LONG_PTR {
    // Layered is added to what the window has: clearing another program's own extended
    // styles (tool window, client edge, accepting dropped files...) would change it
    // for good in ways the user never asked for.
    LONG style = GetWindowLongA(window, GWL_EXSTYLE) | WS_EX_LAYERED;
    if (through) style |= WS_EX_TRANSPARENT;
    SetWindowLongA(window, GWL_EXSTYLE, style);
    return SetLayeredWindowAttributes(window, key, opacity, flags);
  });
}

void OnHandleMenuTransparency(const EventArgs&) {
  if (ListViewSelectedIndex(mainwin::WindowList) < 0) return;
  LoadWindow(WindowId::Transparency, {}, false);
}

void OnTransparencyWindowCreated(const EventArgs&) {}

void OnTransparencySliderChanged(const EventArgs&) {
  // The row is read at every move: a row selected after the window opened is the one
  // that changes.
  HWND window = SelectedRowWindow();
  if (!window) return;
  SetWindowAlpha(window, GetSliderPosition(transparencywin::Slider), {}, false);
}

void OnPreviewPicturePressed(const EventArgs&) { LoadWindow(WindowId::Snapshot, {}, false); }

void OnSnapshotWindowCreated(const EventArgs&) { SetControlPicture(snapshotwin::Picture, WindowSnapshotBmp); }

void OnSnapshotWindowResized(const EventArgs&) {
  FitControlToWindow(snapshotwin::Picture, 39);
}

void OnSnapshotPicturePressed(const EventArgs&) { SetControlPicture(snapshotwin::Picture, WindowSnapshotBmp); }

}  // namespace tarvik
