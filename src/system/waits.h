// Waits on other programs. Every wait of this program for another program's thread goes
// through here: one set of bounds, counted in one place, so that no path walks around
// them. A suspended or hung program, or one that answers just slowly enough to pass any
// one time-out, must never hold this one longer than these bounds.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

namespace tarvik {

// ---- the bounds ----

// The longest wait for one answer of another thread's window.
constexpr unsigned kWindowAnswerTimeoutMs = 250;
// Within a job, what one thread's answers may cost together beyond what answers given at
// once would have cost; past it the thread counts as silent for the rest of the job.
constexpr unsigned kThreadShareMs = 250;
// Within a job, what all its waits may cost together, beyond the same.
constexpr unsigned kJobWaitBudgetMs = 1000;
// The longest the caller waits for one bounded call (RunBounded, RunForWindow).
constexpr unsigned kBoundedCallMs = 250;
// The part of it in which a window's thread must answer before work on it starts.
constexpr unsigned kCallAnswerMs = kBoundedCallMs - 50;
// The longest the probe waits for other programs to repaint before it draws its frame.
constexpr unsigned kRepaintWaitMs = kBoundedCallMs - 50;
// Helpers that outlived their bound: at most this many for one process that owns the
// windows they act on (one hung program cannot take the rest away), and in all.
constexpr int kHelpersPerProcess = 4;
constexpr int kMaxUnfinishedCalls = 64;

// ---- jobs ----

// One job of the user-interface thread that asks many windows of other programs (a
// refresh, the process columns, the title column). While it runs, every wait of that
// thread on another program counts against it: each answer costs what it took beyond the
// round trip of an answer given at once (measured on a thread of our own when the job
// first waits); a thread whose answers have cost more than kThreadShareMs, or that did
// not answer in time, is not asked again within the job (its windows read as not
// answering); once the job's waits have cost kJobWaitBudgetMs it waits no more.
// A job begun while another runs (an event handled in the middle of it) is a job of its
// own, with a budget of its own; what it waits and the threads it finds silent count for
// the enclosing jobs too. A job that joins is part of the running job, or a job of its
// own when none runs. User-interface thread only.
class WindowWaitJob {
 public:
  enum Kind { kOwn, kJoin };
  explicit WindowWaitJob(Kind kind = kOwn);
  ~WindowWaitJob();
  WindowWaitJob(const WindowWaitJob&) = delete;
  WindowWaitJob& operator=(const WindowWaitJob&) = delete;

  struct Frame;

 private:
  std::unique_ptr<Frame> frame_;  // none when it joined a running job
};

// ---- messages ----

// Sends a message to a window made by the given thread and waits for the answer at most
// withinMs, and within the running job's bounds; a window of our own thread is called at
// once. Nothing of ours runs while it waits, and a thread the system counts as hung is not
// waited on. False when it did not answer.
bool SendBounded(HWND window, DWORD thread, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* result,
                 unsigned withinMs = kWindowAnswerTimeoutMs);

// True when the window's thread answers a plain message in time (as SendBounded; our own
// thread always does); false for a handle that is no window.
bool WindowAnswers(HWND window, unsigned withinMs = kWindowAnswerTimeoutMs);

// ---- bounded calls ----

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
// kMaxUnfinishedCalls helpers are still running, or when no thread can be made. The key
// is a group of its own for kHelpersPerProcess.
BoundedResult RunBounded(DWORD key, std::function<LONG_PTR()> work, unsigned boundMs = kBoundedCallMs);

// Runs work that acts on the window. On the calling thread's own windows it runs at once
// (nothing to wait for). Otherwise it runs as RunBounded under the window's thread, and
// only when that thread first answers (kCallAnswerMs): a thread that does not answer gets
// nothing that could run late, once it wakes. Also refused while kHelpersPerProcess
// helpers still act on windows of the same process. Within a job it takes part like every
// other wait: not started for a thread the job found silent, bounded by what the job has
// left, its time charged to the job. Not started for a handle that names no window.
BoundedResult RunForWindow(HWND window, std::function<LONG_PTR()> work);

// The helpers still running after their bound; for the tests.
int UnfinishedBoundedCalls();

}  // namespace tarvik
