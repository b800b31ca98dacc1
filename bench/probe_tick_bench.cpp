// The probe's tick while the cursor rests on one window, against the bare lookup that
// any tick must make (GetCursorPos plus WindowFromPoint), in the same run.
#include <windows.h>

#include <cstdio>

#include "inspector/main_window.h"
#include "inspector/probe.h"
#include "inspector/startup.h"
#include "support/fixture_client.h"

using namespace tarvik;

namespace {

double Seconds() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

}  // namespace

int main() {
  int n = 0;
  const HandlerBinding* handlers = ProgramHandlers(n);
  RuntimeStartup(handlers, n);
  InitializeGlobals();
  testsupport::FixtureProcess fx("single");
  if (!fx.ready() || !LoadWindow(WindowId::Main, {}, false)) {
    std::printf("setup failed\n");
    return 1;
  }
  HWND target = fx.window("top");
  SetWindowPos(target, HWND_TOPMOST, 20, 20, 200, 120, SWP_NOACTIVATE);
  SetCursorPos(120, 80);
  // The first tick inspects the window; the measured ones find it unchanged.
  OnDetectorTimerTick(EventArgs());
  const int rounds = 20000;
  volatile INT_PTR sink = 0;
  double bestTick = 1e9, bestBare = 1e9;
  for (int r = 0; r < 5; ++r) {
    double t0 = Seconds();
    for (int i = 0; i < rounds; ++i) OnDetectorTimerTick(EventArgs());
    const double tick = (Seconds() - t0) / rounds;
    t0 = Seconds();
    for (int i = 0; i < rounds; ++i) {
      POINT pt;
      GetCursorPos(&pt);
      sink = sink + reinterpret_cast<INT_PTR>(WindowFromPoint(pt));
    }
    const double bare = (Seconds() - t0) / rounds;
    if (tick < bestTick) bestTick = tick;
    if (bare < bestBare) bestBare = bare;
  }
  std::printf("unchanged tick: %.2f us\nbare GetCursorPos+WindowFromPoint: %.2f us\nratio: %.2f\n",
              bestTick * 1e6, bestBare * 1e6, bestTick / bestBare);
  UnloadWindow(WindowId::Main);
  return 0;
}
