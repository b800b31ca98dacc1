// How long one refresh of the inspected window takes when its root owner has 1,000
// descendants, against a bare loop that makes the same system queries without filling
// the list: the difference is what the refresh itself costs.
//
// Runs the fixture's "thousand" scenario (fixture.exe beside this program) and opens
// MainWindow in this process. Prints both times, in milliseconds, and their ratio.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "inspector/globals.h"
#include "inspector/main_window.h"
#include "inspector/process_queries.h"
#include "inspector/snapshot.h"
#include "inspector/window_list.h"
#include "inspector/window_queries.h"
#include "support/fixture_client.h"
#include "support/main_window_session.h"
#include "system/runtime.h"

using namespace tarvik;

namespace {

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// What the refresh asks of the system, in the same order, with nothing kept.
std::size_t BareQueries(HWND window) {
  std::size_t sink = 0;
  RECT rc{};
  sink += CaptureWindowSnapshot(window).size();
  GetWindowRect(window, &rc);
  sink += GetWindowClassName(window).size();
  sink += GetWindowTitle(window).size();
  Text name = ProcessNameOfWindow(window);
  const std::int32_t pid = ProcessIdOfWindow(window);
  if (name.empty()) name = ProcessNameById(pid);
  Text path = ProcessPathById(pid);
  if (path.empty()) path = ProcessPathById(pid);
  sink += name.size() + path.size();
  sink += static_cast<std::size_t>(IsWindowShown(window));
  auto row = [&](HWND w) {
    sink += GetWindowClassName(w).size();
    sink += GetWindowTitle(w).size();
    sink += static_cast<std::size_t>(ProcessIdOfWindow(w));
    GetWindowRect(w, &rc);
    sink += static_cast<std::size_t>(IsWindowShown(w));
  };
  HWND parent = window;
  for (int i = 0; i < kMaxParentRows && (parent = ParentOfWindow(parent)) != nullptr; ++i) row(parent);
  if (HWND root = RootOwnerOfWindow(window)) {
    std::vector<std::int32_t> handles;
    EnumChildWindowsFiltered(root, handles);
    for (std::int32_t h : handles) row(ToHwnd(h));
  }
  return sink;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  testsupport::FixtureProcess fx("thousand", {}, 60000);
  if (!fx.ready()) {
    std::printf("the fixture did not start\n");
    return 1;
  }
  testsupport::MainWindowSession session;
  if (!session.opened()) {
    std::printf("MainWindow did not open\n");
    return 1;
  }
  HWND leaf = fx.window("leaf");
  const Text handle = ToText(FromHwnd(leaf));
  auto refresh = [&] { SetControlText(mainwin::HandleEdit, handle); };

  refresh();
  const int rows = session.rows();
  std::size_t sink = BareQueries(leaf);
  constexpr int kRounds = 15;
  std::vector<double> refreshMs, bareMs;
  for (int i = 0; i < kRounds; ++i) {
    // Alternated, so that whatever else the machine does weighs on both alike.
    double t = Now();
    refresh();
    refreshMs.push_back(Now() - t);
    DoEvents();
    t = Now();
    sink += BareQueries(leaf);
    bareMs.push_back(Now() - t);
    DoEvents();
  }
  const double r = Median(refreshMs);
  const double b = Median(bareMs);
  std::printf("rows in the list: %d (own row, 2 parents, 1,000 descendants)\n", rows);
  std::printf("one refresh:        %8.2f ms (median of %d)\n", r, kRounds);
  std::printf("bare system queries:%8.2f ms (median of %d)\n", b, kRounds);
  std::printf("ratio:              %8.3f\n", r / b);
  std::printf("(%u)\n", static_cast<unsigned>(sink % 10));
  return 0;
}
