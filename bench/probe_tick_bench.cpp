// The probe's tick while the cursor rests on one window, against the floor that any tick
// must pay (GetCursorPos plus WindowFromPoint, from the Win32 API alone), over a
// top-level window and over a child with 100 siblings; then the share of a core that
// the program takes while the probe is held still on each.
//
// The main window runs inside this process, so the program's share is read from this
// process's own times (GetProcessTimes of another process is not reliable under Wine).
#include <windows.h>

#include <cstdio>

#include "inspector/globals.h"
#include "inspector/main_window.h"
#include "inspector/probe.h"
#include "inspector/startup.h"
#include "program_handlers.h"
#include "support/fixture_client.h"
#include "support/gui_driver.h"

using namespace tarvik;

namespace {

double Seconds() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

double ProcessCpuSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  const auto count = [](const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  };
  return (count(kernel) + count(user)) / 1e7;
}

Text HandleText(HWND window) { return ToText(static_cast<int>(reinterpret_cast<INT_PTR>(window))); }

struct Target {
  const char* name;
  POINT at;
  HWND expected;  // the window that both the tick and the floor must find there
};

// The unchanged tick and the floor, in alternating rounds; the best round of each.
bool MeasureTicks(const Target& t) {
  // Real input, and time for Wine to settle the pointer where the input put it.
  testsupport::MoveMouseTo(t.at.x, t.at.y);
  testsupport::PumpFor(400);
  // The first tick inspects the window; the measured ones find it unchanged.
  OnDetectorTimerTick(EventArgs());
  testsupport::PumpFor(200);
  POINT pt;
  GetCursorPos(&pt);
  const HWND floorFinds = WindowFromPoint(pt);
  const Text tickFinds = GetControlText(mainwin::HandleEdit);
  if (floorFinds != t.expected || tickFinds != HandleText(t.expected)) {
    std::printf("%s: the tick finds %s, the floor %d, expected %d\n", t.name, tickFinds.c_str(),
                static_cast<int>(reinterpret_cast<INT_PTR>(floorFinds)),
                static_cast<int>(reinterpret_cast<INT_PTR>(t.expected)));
    return false;
  }
  const int rounds = 3000;
  volatile INT_PTR sink = 0;
  double bestTick = 1e9, bestFloor = 1e9;
  for (int r = 0; r < 5; ++r) {
    double t0 = Seconds();
    for (int i = 0; i < rounds; ++i) OnDetectorTimerTick(EventArgs());
    const double tick = (Seconds() - t0) / rounds;
    t0 = Seconds();
    for (int i = 0; i < rounds; ++i) {
      GetCursorPos(&pt);
      sink = sink + reinterpret_cast<INT_PTR>(WindowFromPoint(pt));
    }
    const double floor = (Seconds() - t0) / rounds;
    if (tick < bestTick) bestTick = tick;
    if (floor < bestFloor) bestFloor = floor;
  }
  if (GetControlText(mainwin::HandleEdit) != tickFinds) {
    std::printf("%s: the window changed while measured\n", t.name);
    return false;
  }
  // The tick that walks the siblings again, as it does once the last walk is old.
  double walking = 0;
  for (int r = 0; r < 10; ++r) {
    Sleep(170);
    const double t0 = Seconds();
    OnDetectorTimerTick(EventArgs());
    walking += (Seconds() - t0) / 10;
  }
  std::printf("%-32s unchanged tick %8.1f us   floor %8.1f us   ratio %.2f   (re-walking tick %.1f us)\n", t.name,
              bestTick * 1e6, bestFloor * 1e6, bestTick / bestFloor, walking * 1e6);
  return true;
}

// The message loop, as the program runs it, for the given time; returns the number of
// probe timer ticks seen. With floorOnly a tick does only what the floor does, in
// place of the program's tick handler.
int RunLoopFor(DWORD ms, HWND main, bool floorOnly = false) {
  const UINT_PTR done = SetTimer(nullptr, 0, ms, nullptr);
  int ticks = 0;
  volatile INT_PTR sink = 0;
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == done) break;
    if (msg.message == WM_TIMER && msg.hwnd == main) {
      ++ticks;
      if (floorOnly) {
        POINT pt;
        GetCursorPos(&pt);
        sink = sink + reinterpret_cast<INT_PTR>(WindowFromPoint(pt));
        continue;
      }
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  KillTimer(nullptr, done);
  return ticks;
}

struct Share {
  int ticks;
  double wall, cpu;
};

Share MeasureShare(DWORD ms, HWND main, bool floorOnly) {
  const double cpu0 = ProcessCpuSeconds(), wall0 = Seconds();
  const int ticks = RunLoopFor(ms, main, floorOnly);
  return Share{ticks, Seconds() - wall0, ProcessCpuSeconds() - cpu0};
}

// Holds the probe with real input over the target for ten seconds.
bool MeasureHeldProbe(const Target& t, HWND main) {
  const POINT probe = testsupport::CentreOf(ControlHandle(mainwin::Detector));
  testsupport::MoveMouseTo(probe.x, probe.y);
  testsupport::PumpFor(100);
  testsupport::MouseButton(MOUSEEVENTF_LEFTDOWN);
  bool held = testsupport::PumpUntil([] { return GetTimerInterval(mainwin::DetectorTimer) == 1; });
  testsupport::MoveMouseTo(t.at.x, t.at.y);
  const Text expected = HandleText(t.expected);
  held = held && testsupport::PumpUntil([&] { return GetControlText(mainwin::HandleEdit) == expected; });
  if (held) {
    RunLoopFor(500, main);  // the inspection settles
    const Share program = MeasureShare(10000, main, false);
    held = GetControlText(mainwin::HandleEdit) == expected;
    // The same loop and the same ticks, each doing the floor alone.
    const Share floor = MeasureShare(5000, main, true);
    std::printf("%-32s held still %.1f s: %d ticks (%.0f a second), process CPU %.2f s = %.1f %% of a core "
                "(floor alone on each tick: %.1f %%)\n",
                t.name, program.wall, program.ticks, program.ticks / program.wall, program.cpu,
                100.0 * program.cpu / program.wall, 100.0 * floor.cpu / floor.wall);
  }
  testsupport::MouseButton(MOUSEEVENTF_LEFTUP);
  testsupport::PumpUntil([] { return GetTimerInterval(mainwin::DetectorTimer) == 0; });
  if (!held) std::printf("%s: the probe could not be held over the window\n", t.name);
  return held;
}

}  // namespace

int main() {
  int n = 0;
  const HandlerBinding* handlers = ProgramHandlers(n);
  RuntimeStartup(handlers, n);
  InitializeGlobals();
  testsupport::g_pump = DoEvents;
  testsupport::FixtureProcess fx("siblings", {"100"});
  if (!fx.ready() || !LoadWindow(WindowId::Main, {}, false)) {
    std::printf("setup failed\n");
    return 1;
  }
  HWND main = WindowHandle(WindowId::Main);
  SetForegroundWindow(main);
  // The fixture's family lies above the main window, clear of the probe.
  HWND plain = fx.window("plain");
  SetWindowPos(plain, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  RECT rc;
  GetWindowRect(plain, &rc);
  const Target targets[] = {
      {"top-level window", {rc.left + 590, rc.top + 290}, plain},
      {"child with 100 siblings", {rc.left + 70, rc.top + 70}, fx.window("plainfront")},
  };
  bool ok = true;
  for (const Target& t : targets) ok = MeasureTicks(t) && ok;
  for (const Target& t : targets) ok = MeasureHeldProbe(t, main) && ok;
  UnloadWindow(WindowId::Main);
  FreeGlobals();
  return ok ? 0 : 1;
}
