// The probe's tick while the cursor rests on one window, against the floor that any tick
// must pay (GetCursorPos plus WindowFromPoint, from the Win32 API alone), over a
// top-level window and over a child with 100 siblings; then the share of a core that
// the program takes while the probe is held still on each, against the same loop doing
// the floor alone on each tick, and their ratio; beside it the same against the floor
// that also looks at the siblings as often as the tick does (a sibling that moves under
// the still cursor is found within a quarter second).
//
// The main window runs inside this process, so the program's share is read from the run
// time of its own user-interface thread (GetProcessTimes of another process is not
// reliable under Wine).
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "inspector/globals.h"
#include "inspector/main_window.h"
#include "inspector/probe.h"
#include "inspector/startup.h"
#include "program_handlers.h"
#include "support/fixture_client.h"
#include "support/gui_driver.h"
#include "system/handles.h"

using namespace tarvik;

namespace {

double Seconds() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

// The user-interface thread's run time: while the probe is held still all of the
// program's work runs there. Under Wine the system's times come in whole scheduler
// ticks (10 ms), too coarse for a share of a few per cent taken in half-second turns:
// the Linux thread's own count in nanoseconds is read instead, where there is one.
double ThreadCpuSeconds() {
  UniqueHandle stat(CreateFileA("Z:\\proc\\thread-self\\schedstat", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  char text[64] = {};
  DWORD got = 0;
  if (stat && ReadFile(stat.get(), text, sizeof text - 1, &got, nullptr) && got > 0)
    return std::strtod(text, nullptr) / 1e9;
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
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

// What a probe timer tick runs in the loop below.
enum class TickWork {
  kProgram,          // the program's handler, dispatched as the program dispatches it
  kFloor,            // the floor alone
  kFloorAndSiblings, // the floor, and the siblings looked at as often as the tick does
};

// The least that also finds a sibling moving under the still cursor as soon as the tick
// does (it looks again once its last look is 200 ms old): each sibling below the window
// at the point, its rectangle, and its visibility only where it holds the point and is
// smaller than the best so far.
DWORD g_lastSiblingLook = 0;

HWND FloorSmallestAt(HWND hit, POINT pt) {
  HWND best = hit;
  long long bestArea = -1;
  for (HWND w = hit; w; w = GetWindow(w, GW_HWNDNEXT)) {
    RECT rc;
    if (!GetWindowRect(w, &rc) || !PtInRect(&rc, pt)) continue;
    const long long area = static_cast<long long>(rc.right - rc.left) * (rc.bottom - rc.top);
    if ((bestArea < 0 || area < bestArea) && IsWindowVisible(w)) {
      best = w;
      bestArea = area;
    }
  }
  return best;
}

// The message loop, as the program runs it, for the given time; returns the number of
// probe timer ticks seen.
int RunLoopFor(DWORD ms, HWND main, TickWork work = TickWork::kProgram) {
  const UINT_PTR done = SetTimer(nullptr, 0, ms, nullptr);
  int ticks = 0;
  volatile INT_PTR sink = 0;
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == done) break;
    if (msg.message == WM_TIMER && msg.hwnd == main) {
      ++ticks;
      if (work != TickWork::kProgram) {
        POINT pt;
        GetCursorPos(&pt);
        HWND hit = WindowFromPoint(pt);
        if (work == TickWork::kFloorAndSiblings && GetTickCount() - g_lastSiblingLook >= 200 && GetParent(hit)) {
          hit = FloorSmallestAt(hit, pt);
          g_lastSiblingLook = GetTickCount();
        }
        sink = sink + reinterpret_cast<INT_PTR>(hit);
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
  void Add(const Share& s) {
    ticks += s.ticks;
    wall += s.wall;
    cpu += s.cpu;
  }
  double percent() const { return 100.0 * cpu / wall; }
};

Share MeasureShare(DWORD ms, HWND main, TickWork work) {
  const double cpu0 = ThreadCpuSeconds(), wall0 = Seconds();
  const int ticks = RunLoopFor(ms, main, work);
  return Share{ticks, Seconds() - wall0, ThreadCpuSeconds() - cpu0};
}

// Holds the probe with real input over the target and takes turns: the program's loop
// for half a second, then the same loop doing the floor alone on each tick for half a
// second, then the floor with the look at the siblings, twenty times over, so that
// whatever else the machine does weighs on all alike.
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
    Share program{0, 0, 0}, floor{0, 0, 0}, looking{0, 0, 0};
    for (int turn = 0; turn < 20 && held; ++turn) {
      program.Add(MeasureShare(500, main, TickWork::kProgram));
      held = GetControlText(mainwin::HandleEdit) == expected;
      floor.Add(MeasureShare(500, main, TickWork::kFloor));
      looking.Add(MeasureShare(500, main, TickWork::kFloorAndSiblings));
    }
    std::printf("%-32s held still %.1f s: %d ticks (%.0f a second), CPU %.3f s = %.2f %% of a core   "
                "floor alone on each tick %.2f %%   ratio %.2f   (floor and the siblings every 200 ms %.2f %%, "
                "ratio %.2f)\n",
                t.name, program.wall, program.ticks, program.ticks / program.wall, program.cpu, program.percent(),
                floor.percent(), program.percent() / floor.percent(), looking.percent(),
                program.percent() / looking.percent());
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
