// Calls run on a helper thread and waited for at most a bound: what the caller learns,
// what it serves while it waits, and that helpers neither pile up nor outlive their work.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "support/gui_driver.h"
#include "system/runtime.h"
#include "system/waits.h"
#include "system/handles.h"

using namespace tarvik;
using testsupport::PollUntil;

namespace {

// A thread snapshot covers the whole system whatever process id it is given, so the entries are
// filtered by owner.
int ThreadsOfThisProcess() {
  UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  THREADENTRY32 entry{};
  // Thread32First fails unless the size is filled in first.
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  return count;
}

// A manual-reset event the blocked helpers wait on.
struct Gate {
  // Shared, because a blocked helper can outlive the test that made the gate; its copy of the
  // pointer keeps the handle open until the wait has ended.
  std::shared_ptr<UniqueHandle> event = std::make_shared<UniqueHandle>(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  // The work gives 1 once the gate opens and 0 if that takes more than 10 seconds, so a test that
  // stops early does not leave its helpers blocked for good.
  std::function<LONG_PTR()> Blocked() const {
    auto e = event;
    return [e]() -> LONG_PTR { return WaitForSingleObject(e->get(), 10000) == WAIT_OBJECT_0; };
  }
  // One call releases every waiting helper, since the event stays set.
  void Open() const { SetEvent(event->get()); }
};

}  // namespace

TEST(BoundedCall, AFinishedCallGivesItsResult) {
  const DWORD start = GetTickCount();
  const BoundedResult r = RunBounded(1000, []() -> LONG_PTR { return 42; });
  EXPECT_EQ(BoundedState::kFinished, r.state);
  EXPECT_EQ(42, r.value);
  // The wait has to end with the work and not run on to the bound.
  EXPECT_LT(GetTickCount() - start, kBoundedCallMs);
  EXPECT_EQ(0, UnfinishedBoundedCalls());
}

TEST(BoundedCall, ACallPastItsBoundIsLeftToEndAndItsKeyRefusedMeanwhile) {
  const int threads = ThreadsOfThisProcess();
  Gate gate;
  DWORD start = GetTickCount();
  EXPECT_EQ(BoundedState::kUnfinished, RunBounded(7, gate.Blocked(), 50).state);
  const DWORD took = GetTickCount() - start;
  // GetTickCount moves in steps of about 10 to 16 ms, so a wait of 50 ms can measure as 47.
  EXPECT_GE(took, 45u);
  EXPECT_LT(took, 1000u);
  EXPECT_EQ(1, UnfinishedBoundedCalls());
  // The same key is refused at once, and its work never runs.
  std::atomic<bool> ran{false};
  start = GetTickCount();
  EXPECT_EQ(BoundedState::kNotStarted, RunBounded(7, [&ran]() -> LONG_PTR { return ran = true; }).state);
  EXPECT_LT(GetTickCount() - start, 50u);
  EXPECT_FALSE(ran);
  // Another key is not held up.
  EXPECT_EQ(BoundedState::kFinished, RunBounded(8, []() -> LONG_PTR { return 1; }).state);
  gate.Open();
  // The helper finishes in its own time after the gate opens, so the count is polled. Key 7 can be
  // used again below only once its old call has ended.
  EXPECT_TRUE(PollUntil([] { return UnfinishedBoundedCalls() == 0; }));
  EXPECT_TRUE(PollUntil([&] { return ThreadsOfThisProcess() == threads; })) << "the helper thread has ended";
  EXPECT_EQ(BoundedState::kFinished, RunBounded(7, []() -> LONG_PTR { return 1; }).state);
}

TEST(BoundedCall, HelpersStuckOnManyKeysStopAtTheLimit) {
  const int threads = ThreadsOfThisProcess();
  Gate gate;
  // The keys 4, 8, 12 and so on all differ, because a key whose call is still unfinished would be
  // refused and not add to the count.
  for (DWORD key = 1; key <= static_cast<DWORD>(kMaxUnfinishedCalls); ++key)
    EXPECT_EQ(BoundedState::kUnfinished, RunBounded(key * 4, gate.Blocked(), 10).state) << key;
  EXPECT_EQ(kMaxUnfinishedCalls, UnfinishedBoundedCalls());
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(BoundedState::kNotStarted, RunBounded(1000 + i, gate.Blocked(), 10).state);
  EXPECT_EQ(kMaxUnfinishedCalls, UnfinishedBoundedCalls());
  // Refused calls must not leave threads behind either, so the 50 extra requests may not raise
  // this number.
  EXPECT_LE(ThreadsOfThisProcess(), threads + kMaxUnfinishedCalls);
  gate.Open();
  EXPECT_TRUE(PollUntil([] { return UnfinishedBoundedCalls() == 0; }));
  EXPECT_TRUE(PollUntil([&] { return ThreadsOfThisProcess() == threads; }));
}

namespace {

int g_posted = 0;

// The two messages tell the two routes apart: WM_USER is sent and must be answered during the
// wait, while WM_APP is posted and must stay queued.
LRESULT CALLBACK Answering(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER) return 1234;
  if (m == WM_APP) ++g_posted;
  return DefWindowProcA(h, m, w, l);
}

HWND MessageWindow() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = Answering;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "BoundedCallTestWindow";
  // A second registration in the same process fails, which does no harm: the class from the first
  // one is still there for CreateWindowExA.
  RegisterClassA(&wc);
  return CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

}  // namespace

TEST(BoundedCall, TheWaitServesWhatIsSentToUsButRunsNothingPosted) {
  HWND ours = MessageWindow();
  ASSERT_TRUE(ours);
  g_posted = 0;
  // Posted before the call, so it is already in the queue when the wait begins.
  PostMessageA(ours, WM_APP, 0, 0);
  // The helper's SendMessageA returns only after this thread has run the window procedure, so a
  // wait that did not serve sent messages would last to its bound.
  const BoundedResult r = RunBounded(11, [ours]() -> LONG_PTR { return SendMessageA(ours, WM_USER, 0, 0); });
  EXPECT_EQ(BoundedState::kFinished, r.state);
  EXPECT_EQ(1234, r.value);
  EXPECT_EQ(0, g_posted);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  // The posted message was held back during the wait, not lost.
  EXPECT_EQ(1, g_posted);
  DestroyWindow(ours);
}

TEST(BoundedCall, AWindowIsActedOnAtOnceWhenOursAndOnlyWhenItsThreadAnswers) {
  HWND ours = MessageWindow();
  const BoundedResult own =
      RunForWindow(ours, []() -> LONG_PTR { return static_cast<LONG_PTR>(GetCurrentThreadId()); });
  EXPECT_EQ(BoundedState::kFinished, own.state);
  EXPECT_EQ(static_cast<LONG_PTR>(GetCurrentThreadId()), own.value) << "run on our own thread";
  DestroyWindow(ours);
  std::atomic<bool> ran{false};
  // The handle is no longer valid here, so the work is refused.
  EXPECT_EQ(BoundedState::kNotStarted, RunForWindow(ours, [&ran]() -> LONG_PTR { return ran = true; }).state);

  // A thread that made a window and then reads no message.
  Gate gate;
  std::atomic<HWND> theirs{nullptr};
  // Until the gate opens this thread owns a window but handles no messages, as a hung program
  // would. It also destroys the window itself, since only the creating thread can do that.
  std::thread other([&] {
    theirs = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    WaitForSingleObject(gate.event->get(), 10000);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    DestroyWindow(theirs);
  });
  ASSERT_TRUE(PollUntil([&] { return theirs.load() != nullptr; }));
  // Shared with the work, so that a late run would still write to live memory.
  auto late = std::make_shared<std::atomic<bool>>(false);
  const DWORD start = GetTickCount();
  EXPECT_EQ(BoundedState::kNotStarted,
            RunForWindow(theirs, [late]() -> LONG_PTR { return *late = true; }).state);
  EXPECT_LT(GetTickCount() - start, kBoundedCallMs + 200);
  gate.Open();
  other.join();
  // The flag is read only after the other thread has emptied its queue and no call is unfinished;
  // read sooner, it could miss a late run.
  EXPECT_TRUE(PollUntil([] { return UnfinishedBoundedCalls() == 0; }));
  EXPECT_FALSE(*late) << "nothing is left to run once the thread wakes";
}

namespace {

// A thread of ours with a window that answers at once until the gate is closed on it:
// then it reads no more messages until the gate opens.
class WindowThread {
 public:
  explicit WindowThread(const Gate* holdOn = nullptr)
      : thread_([this, holdOn] {
          window_ = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
          if (holdOn) WaitForSingleObject(holdOn->event->get(), 10000);
          MSG msg;
          while (!stop_) {
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
          }
          DestroyWindow(window_);
        }) {
    PollUntil([this] { return window_.load() != nullptr; });
  }
  ~WindowThread() {
    stop_ = true;
    thread_.join();
  }
  HWND window() const { return window_; }

 private:
  std::atomic<HWND> window_{nullptr};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

TEST(BoundedCall, TheWindowsOfOneProgramHaveTheirShareOfHelpersAndOthersKeepTheirs) {
  // Every window of ours belongs to one program: work stuck on the windows of its first
  // threads leaves the next thread refused, while other keys go on.
  Gate gate;
  std::vector<std::unique_ptr<WindowThread>> threads;
  for (int i = 0; i <= kHelpersPerProcess; ++i) threads.push_back(std::make_unique<WindowThread>());
  for (int i = 0; i < kHelpersPerProcess; ++i)
    EXPECT_EQ(BoundedState::kUnfinished, RunForWindow(threads[i]->window(), gate.Blocked()).state) << i;
  std::atomic<bool> ran{false};
  const DWORD start = GetTickCount();
  EXPECT_EQ(BoundedState::kNotStarted,
            RunForWindow(threads.back()->window(), [&ran]() -> LONG_PTR { return ran = true; }).state);
  EXPECT_LT(GetTickCount() - start, 50u);
  EXPECT_FALSE(ran);
  EXPECT_EQ(BoundedState::kFinished, RunBounded(1234, []() -> LONG_PTR { return 1; }).state);
  gate.Open();
  EXPECT_TRUE(PollUntil([] { return UnfinishedBoundedCalls() == 0; }));
  EXPECT_EQ(BoundedState::kFinished, RunForWindow(threads.back()->window(), []() -> LONG_PTR { return 1; }).state);
}

TEST(BoundedCall, WithinAJobACallSkipsASilentThreadAndAnUnfinishedOneSilencesItsThread) {
  Gate held;
  WindowThread silent(&held);
  WindowThread answering;
  {
    WindowWaitJob job;
    EXPECT_EQ("", GetWindowTitle(silent.window()));
    std::atomic<bool> ran{false};
    DWORD start = GetTickCount();
    EXPECT_EQ(BoundedState::kNotStarted,
              RunForWindow(silent.window(), [&ran]() -> LONG_PTR { return ran = true; }).state);
    EXPECT_LT(GetTickCount() - start, 50u) << "a thread the job found silent is not asked again";
    EXPECT_FALSE(ran);
    // Work that outlives its bound leaves its thread silent for the rest of the job.
    Gate gate;
    EXPECT_EQ(BoundedState::kUnfinished, RunForWindow(answering.window(), gate.Blocked()).state);
    gate.Open();
    EXPECT_TRUE(PollUntil([] { return UnfinishedBoundedCalls() == 0; }));
    start = GetTickCount();
    EXPECT_FALSE(WindowAnswers(answering.window()));
    EXPECT_LT(GetTickCount() - start, 50u);
  }
  EXPECT_TRUE(WindowAnswers(answering.window())) << "the next job asks again";
  held.Open();
}
