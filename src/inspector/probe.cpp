#include "inspector/probe.h"

#include "inspector/globals.h"
#include "inspector/main_window.h"
#include "inspector/process_icon.h"
#include "inspector/window_list.h"
#include "system/waits.h"
#include "system/handles.h"
#include "system/window_facts.h"

namespace tarvik {

namespace {

// Counts the releases, so the press can tell whether its own release has already run.
unsigned g_releases = 0;

bool PrimaryButtonIsDown() {
  // The physical state: the release may have gone to another program's window.
  const int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
  return (GetAsyncKeyState(button) & 0x8000) != 0;
}

}  // namespace

void OnDetectorPressed(const EventArgs&) {
  SetControlMousePointer(mainwin::Detector, LoadResourceBytes(kDetectorCursorResource));
  const unsigned releases = g_releases;
  // The pointer change takes effect before the capture.
  DoEvents();
  // A click quicker than that is over already: capturing now would leave the probe
  // holding the mouse, and the list following it, until the next click.
  if (g_releases != releases || !PrimaryButtonIsDown()) return;
  CaptureMouse(GetUnitHwnd(mainwin::Detector));
  SetTimerInterval(mainwin::DetectorTimer, 1);
}

void OnDetectorTimerTick(const EventArgs&) {
  const Text under = ToText(FromHwnd(WindowUnderCursor()));
  if (under == GetControlText(mainwin::HandleEdit)) return;
  RepaintAllWindows();
  // Asked again: the window may have changed meanwhile, and this answer is the one
  // inspected. The write refreshes the inspection, the process path included.
  SetControlText(mainwin::HandleEdit, ToText(FromHwnd(WindowUnderCursor())));
  HighlightWindowFromHandleEdit();
  UniqueIcon icon(GetFileIconHandle(InspectedProcessPath));
  SetControlPicture(mainwin::ProcessIcon, IconToBmpBytes(GetDesktopWindow(), icon.get(), 32, 32, 0xFFFFFF));
}

void OnDetectorReleased(const EventArgs&) {
  ++g_releases;
  ReleaseMouseCapture();
  const ByteSet cursor = LoadResourceBytes(kDetectorCursorResource);
  SetControlMousePointer(mainwin::Detector, cursor);
  SetControlPicture(mainwin::Detector, cursor);
  SetTimerInterval(mainwin::DetectorTimer, 0);
  RefreshProcessColumns();
  // Nothing is drawn after the release: the marks alone wipe the last frame as each
  // window paints, ours once this handler is done, so nobody's repaint is waited for.
  // Marked after the cells, the list paints once, with them. A drag begun meanwhile (the
  // fill lets a press run) keeps the frame: its tick wipes it on moving to another
  // window, and until then it stands around the window inspected.
  if (GetTimerInterval(mainwin::DetectorTimer) == 0) MarkAllWindowsToRepaint();
}

bool MarkAllWindowsToRepaint() {
  // Every window on the screen, the desktop included, is marked to repaint, frame and
  // background too. The marks wait for nobody: each thread repaints when it next reads
  // its queue, a suspended one once it runs again.
  // (No window rather than the desktop's handle: under Wine only this form marks other
  // programs' windows.)
  return RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN) != FALSE;
}

bool RepaintAllWindows() {
  const bool marked = MarkAllWindowsToRepaint();
  // A frame drawn right after must not be painted over by repaints still to come: our
  // own windows repaint now, the others as far as a helper gets them to within a bound.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM) WINAPI -> BOOL {
        RedrawWindow(window, nullptr, nullptr, RDW_ERASENOW | RDW_UPDATENOW | RDW_ALLCHILDREN);
        return TRUE;
      },
      0);
  // A helper held up by a thread that does not answer is not joined by a second one (no
  // thread has ID 0, the key of this helper): until it is let go, the marks alone work.
  // (Here the desktop's handle: given no window, Wine repaints nothing at once.)
  constexpr DWORD kRepaintKey = 0;
  RunBounded(
      kRepaintKey,
      []() -> LONG_PTR {
        return RedrawWindow(GetDesktopWindow(), nullptr, nullptr, RDW_ERASENOW | RDW_UPDATENOW | RDW_ALLCHILDREN);
      },
      kRepaintWaitMs);
  return marked;
}

void HighlightWindowFromHandleEdit() {
  DrawWindowFrame(EditBoxHandle(), 5, {}, false);
}

void DrawWindowFrame(HWND window, Optional<int> width, Optional<COLORREF> colour, Optional<bool> blink) {
  RECT rc{0, 0, 0, 0};
  const int penWidth = width.value_or(0) == 0 ? 3 : *width;
  const COLORREF penColour = colour.value_or(0) == 0 ? RGB(255, 0, 0) : *colour;
  HWND desktop = GetDesktopWindow();
  WholeWindowDc dc(desktop);
  const int oldRop = SetROP2(dc.get(), R2_NOTXORPEN);
  GetWindowRect(window, &rc);
  if (rc.left < 0) rc.left = 0;
  if (rc.top < 0) rc.top = 0;
  GdiObject<HPEN> pen(CreatePen(PS_SOLID, penWidth, penColour));
  {
    SelectGuard select(dc.get(), pen.get());
    Rectangle(dc.get(), rc.left, rc.top, rc.right, rc.bottom);
    if (blink.value_or(false)) {
      WaitPumpingMessages(100);
      Rectangle(dc.get(), rc.left, rc.top, rc.right, rc.bottom);
      SetROP2(dc.get(), oldRop);
    }
  }
}

bool WaitPumpingMessages(int amount, Optional<int> unit) {
  const int u = unit.value_or(0);
  const double factor = u == 0 ? 1.0 : u == 1 ? 1000.0 : u == 2 ? 60000.0 : u == 3 ? 3600000.0 : static_cast<double>(u);
  const double milliseconds = static_cast<double>(amount) * factor;
  LARGE_INTEGER due;
  due.QuadPart = static_cast<LONGLONG>(milliseconds * -10000.0);
  UniqueHandle timer(CreateWaitableTimerA(nullptr, FALSE, nullptr));
  // Without a working timer the clock bounds the wait instead.
  bool useTimer = timer && SetWaitableTimer(timer.get(), &due, 0, nullptr, nullptr, FALSE);
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(milliseconds > 0 ? milliseconds : 0);
  for (;;) {
    if (useTimer) {
      HANDLE h = timer.get();
      const DWORD r = MsgWaitForMultipleObjects(1, &h, FALSE, INFINITE, 0xFF);
      if (r == WAIT_OBJECT_0) break;
      if (r == WAIT_FAILED) {
        useTimer = false;
        continue;
      }
    } else {
      const ULONGLONG now = GetTickCount64();
      if (now >= deadline) break;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), 0xFF);
    }
    DoEvents();
  }
  return true;
}

}  // namespace tarvik
