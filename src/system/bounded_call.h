// Calls that can wait on another program's thread, run on a helper thread so that the
// user-interface thread waits for them only a bounded time. A suspended or hung program
// must never stop this one, whatever it does after it last answered.
#pragma once

#include <windows.h>

#include <functional>

namespace tarvik {

// The longest the calling thread waits for one bounded call.
constexpr unsigned kBoundedCallMs = 250;
// At most this many helpers that outlived their bound exist at a time; beyond it calls
// are refused rather than piling up threads stuck on hung programs.
constexpr int kMaxUnfinishedCalls = 16;

enum class BoundedState {
  kFinished,    // the work ran to its end within the bound; the value is its result
  kNotStarted,  // refused (see RunBounded) or the window did not answer: nothing was done
  kUnfinished,  // the work started and had not ended when the bound passed: result unknown
};

struct BoundedResult {
  BoundedState state;
  LONG_PTR value;  // the work's result when finished, else 0
  bool finished() const { return state == BoundedState::kFinished; }
};

// Runs work on a helper thread and waits for it at most boundMs; meanwhile only messages
// that other threads send to the calling thread are served (the work may make the system
// send to our own windows), nothing posted runs. The helper goes on after the bound and
// ends when its work does: work must own all it uses (capture by value), for the caller
// may be long gone by then.
// Refused without starting: while a helper started under the same key is still running
// (so requests to one hung thread never pile up and never overtake one another), when
// kMaxUnfinishedCalls helpers are still running, or when no thread can be made.
BoundedResult RunBounded(DWORD key, std::function<LONG_PTR()> work, unsigned boundMs = kBoundedCallMs);

// Runs work that acts on the window. On the calling thread's own windows it runs at once
// (nothing to wait for). Otherwise it runs as RunBounded under the window's thread's ID,
// and only when that thread first answers within a part of the bound: a thread that does
// not answer gets nothing that could run late, once it wakes. Not started for a handle
// that names no window.
BoundedResult RunForWindow(HWND window, std::function<LONG_PTR()> work);

// The helpers still running after their bound; for the tests.
int UnfinishedBoundedCalls();

}  // namespace tarvik
