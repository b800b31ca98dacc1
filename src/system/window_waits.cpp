// Bounded waits on other programs' windows: one answer never takes longer than
// kWindowAnswerTimeoutMs, and within a job all of them together never longer than
// kJobWaitBudgetMs, however many windows the job asks.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "system/runtime_internal.h"

namespace tarvik {

struct WindowWaitJob::Frame {
  Frame* outer = nullptr;
  double waitedMs = 0;
  std::vector<DWORD> silentThreads;
};

namespace {

// Jobs are begun on the user-interface thread, but any thread may ask a window: a
// thread sees only its own jobs.
thread_local WindowWaitJob::Frame* t_innermost = nullptr;

double NowMs() {
  static const double perMs = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart) / 1000.0;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / perMs;
}

bool Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool wide, UINT timeoutMs, DWORD_PTR* result) {
  // SMTO_BLOCK: nothing of ours runs while we wait; a thread the system counts as hung
  // is not waited on at all.
  const UINT flags = SMTO_ABORTIFHUNG | SMTO_BLOCK;
  return (wide ? SendMessageTimeoutW(window, message, wParam, lParam, flags, timeoutMs, result)
               : SendMessageTimeoutA(window, message, wParam, lParam, flags, timeoutMs, result)) != 0;
}

bool Silent(const WindowWaitJob::Frame& job, DWORD thread) {
  return std::find(job.silentThreads.begin(), job.silentThreads.end(), thread) != job.silentThreads.end();
}

}  // namespace

WindowWaitJob::WindowWaitJob(Kind kind) {
  if (kind == kJoin && t_innermost) return;
  frame_.reset(new Frame);
  frame_->outer = t_innermost;
  t_innermost = frame_.get();
}

WindowWaitJob::~WindowWaitJob() {
  if (frame_) t_innermost = frame_->outer;
}

namespace rt {

bool SendWithinJob(HWND window, DWORD thread, UINT message, WPARAM wParam, LPARAM lParam, bool wide,
                   DWORD_PTR* result) {
  WindowWaitJob::Frame* job = t_innermost;
  if (!job || thread == GetCurrentThreadId())
    return Send(window, message, wParam, lParam, wide, kWindowAnswerTimeoutMs, result);
  if (Silent(*job, thread)) return false;
  const double left = kJobWaitBudgetMs - job->waitedMs;
  if (left < 1) return false;
  const UINT timeoutMs = left < kWindowAnswerTimeoutMs ? static_cast<UINT>(left) : kWindowAnswerTimeoutMs;
  const double start = NowMs();
  const bool answered = Send(window, message, wParam, lParam, wide, timeoutMs, result);
  const double waited = NowMs() - start - kPromptAnswerMs;
  // A window that vanished meanwhile says nothing about its thread.
  const bool silent = !answered && IsWindow(window);
  for (WindowWaitJob::Frame* f = job; f; f = f->outer) {
    if (waited > 0) f->waitedMs += waited;
    if (silent && !Silent(*f, thread)) f->silentThreads.push_back(thread);
  }
  return answered;
}

}  // namespace rt
}  // namespace tarvik
