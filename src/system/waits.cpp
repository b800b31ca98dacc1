#include "system/waits.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "system/handles.h"

namespace tarvik {

namespace {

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

bool Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT timeoutMs, DWORD_PTR* result) {
  // SMTO_BLOCK: nothing of ours runs while we wait; a thread the system counts as hung
  // is not waited on at all.
  return SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG | SMTO_BLOCK, timeoutMs, result) != 0;
}

// ---- what an answer given at once costs ----

// A window of a thread of our own that answers at once. Its round trip is the least an
// answer can cost, whatever the other side does.
HWND EchoWindow() {
  static HWND echo = [] {
    static HANDLE made = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    static HWND window = nullptr;
    auto run = [](void*) WINAPI -> DWORD {
      window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
      SetEvent(made);
      MSG msg;
      while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
      return 0;
    };
    if (!made) return static_cast<HWND>(nullptr);
    UniqueHandle thread(CreateThread(nullptr, 64 * 1024, run, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!thread || WaitForSingleObject(made, 1000) != WAIT_OBJECT_0) return static_cast<HWND>(nullptr);
    return window;
  }();
  return echo;
}

// One round trip to our own echo window, taken right after another so that it meets a
// thread that has just answered, as the job's windows have; kMostPromptMs when it does
// not answer. A first round trip to a sleeping thread costs it being woken, which grows
// with the machine's load far more than an answer from a thread that answered a moment
// ago, so it would let a slow window pass as a prompt one just when the machine is busy.
constexpr double kMostPromptMs = 2.0;
double EchoRoundTripMs() {
  HWND echo = EchoWindow();
  DWORD_PTR unused = 0;
  if (!echo || !Send(echo, WM_NULL, 0, 0, 50, &unused)) return kMostPromptMs;
  const double start = NowMs();
  if (!Send(echo, WM_NULL, 0, 0, 50, &unused)) return kMostPromptMs;
  return NowMs() - start;
}

// What an answer given at once costs where the job runs: our own round trips, taken
// now and then between the job's own waits, so that they meet the same load. Their
// median, so that one round trip held up by the scheduler does not move it. A prompt
// answer from another process also carries its text back and costs up to about a third
// more (measured under Wine, loaded or not): half more than the median is not charged,
// and never more than kMostPromptMs in all.
class PromptAnswer {
 public:
  static constexpr double kDistance = 1.5;
  double Ms() {
    if (samplesMs_.empty())
      for (int i = 0; i < 3; ++i) Add(EchoRoundTripMs());
    return promptMs_;
  }
  // After every wait of the job: one measure of our own every kEvery of them.
  void Waited() {
    if (++waits_ % kEvery == 0) Add(EchoRoundTripMs());
  }

 private:
  static constexpr int kEvery = 64;
  void Add(double ms) {
    samplesMs_.push_back(ms);
    std::vector<double> sorted(samplesMs_);
    auto middle = sorted.begin() + sorted.size() / 2;
    std::nth_element(sorted.begin(), middle, sorted.end());
    promptMs_ = std::min(kDistance * *middle, kMostPromptMs);
  }
  std::vector<double> samplesMs_;
  double promptMs_ = kMostPromptMs;
  int waits_ = 0;
};

}  // namespace

// ---- jobs ----

struct WindowWaitJob::Frame {
  struct Thread {
    DWORD id;
    double chargedMs;
    bool silent;
  };
  Frame* outer = nullptr;
  std::unique_ptr<PromptAnswer> prompt;  // the outermost job's
  double chargedMs = 0;
  std::vector<Thread> threads;

  Thread& Of(DWORD id) {
    for (Thread& t : threads)
      if (t.id == id) return t;
    threads.push_back(Thread{id, 0, false});
    return threads.back();
  }
  bool Silent(DWORD id) const {
    for (const Thread& t : threads)
      if (t.id == id) return t.silent;
    return false;
  }
  // What the job lets one more wait on the thread cost.
  double Left(DWORD id) {
    const Thread& t = Of(id);
    return std::min(kJobWaitBudgetMs - chargedMs, kThreadShareMs - t.chargedMs);
  }
};

namespace {

// Jobs are begun on the user-interface thread, but any thread may wait: a thread sees
// only its own jobs.
thread_local WindowWaitJob::Frame* t_innermost = nullptr;
// Measured for the outermost job and all the jobs begun inside it.
thread_local PromptAnswer* t_prompt = nullptr;

double PromptAnswerMs() { return t_prompt->Ms(); }

// The time beyond an answer given at once counts; an answer quicker than that pays
// back what slower ones of the same thread cost, never more.
void Charge(WindowWaitJob::Frame* job, DWORD thread, double tookMs, bool silent) {
  const double cost = tookMs - PromptAnswerMs();
  t_prompt->Waited();
  for (WindowWaitJob::Frame* f = job; f; f = f->outer) {
    WindowWaitJob::Frame::Thread& t = f->Of(thread);
    f->chargedMs = std::max(0.0, f->chargedMs + cost);
    t.chargedMs = std::max(0.0, t.chargedMs + cost);
    if (silent || t.chargedMs > kThreadShareMs) t.silent = true;
  }
}

// The time-out for one more wait on the thread within the job: the time it has left plus
// the round trip that is not charged, at most withinMs; 0 when it may not wait at all.
UINT JobTimeout(WindowWaitJob::Frame& job, DWORD thread, unsigned withinMs) {
  if (job.Silent(thread)) return 0;
  const double left = job.Left(thread);
  if (left < 1) return 0;
  const double ms = std::min(static_cast<double>(withinMs), left + PromptAnswerMs());
  return static_cast<UINT>(ms + 0.999);
}

}  // namespace

WindowWaitJob::WindowWaitJob(Kind kind) {
  if (kind == kJoin && t_innermost) return;
  frame_.reset(new Frame);
  frame_->outer = t_innermost;
  if (!t_innermost) frame_->prompt.reset(t_prompt = new PromptAnswer);
  t_innermost = frame_.get();
}

WindowWaitJob::~WindowWaitJob() {
  if (!frame_) return;
  t_innermost = frame_->outer;
  if (!t_innermost) t_prompt = nullptr;
}

// ---- messages ----

bool SendBounded(HWND window, DWORD thread, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* result,
                 unsigned withinMs) {
  WindowWaitJob::Frame* job = t_innermost;
  if (!job || thread == GetCurrentThreadId()) return Send(window, message, wParam, lParam, withinMs, result);
  const UINT timeoutMs = JobTimeout(*job, thread, withinMs);
  if (timeoutMs == 0) return false;
  const double start = NowMs();
  const bool answered = Send(window, message, wParam, lParam, timeoutMs, result);
  // A window that vanished meanwhile says nothing about its thread.
  Charge(job, thread, NowMs() - start, !answered && IsWindow(window));
  return answered;
}

bool WindowAnswers(HWND window, unsigned withinMs) {
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  if (thread == 0) return false;
  if (thread == GetCurrentThreadId()) return true;
  DWORD_PTR unused = 0;
  return SendBounded(window, thread, WM_NULL, 0, 0, &unused, withinMs);
}

// ---- bounded calls ----

namespace {

constexpr SIZE_T kHelperStack = 64 * 1024;

// The helpers still running. Never destroyed: a helper stuck on a hung program may end
// after this program's static objects are gone.
class Helpers {
 public:
  static Helpers& Get() {
    static Helpers* helpers = new Helpers;
    return *helpers;
  }
  // False when a helper of this key still runs, or too many of its group or in all.
  bool Claim(DWORD key, DWORD group) {
    Lock lock(section_);
    if (static_cast<int>(running_.size()) >= kMaxUnfinishedCalls) return false;
    int ofGroup = 0;
    for (const Running& r : running_) {
      if (r.key == key) return false;
      if (r.group == group) ++ofGroup;
    }
    if (ofGroup >= kHelpersPerProcess) return false;
    running_.push_back(Running{key, group});
    return true;
  }
  void Release(DWORD key) {
    Lock lock(section_);
    auto it = std::find_if(running_.begin(), running_.end(), [key](const Running& r) { return r.key == key; });
    if (it != running_.end()) running_.erase(it);
  }
  int Count() {
    Lock lock(section_);
    return static_cast<int>(running_.size());
  }

 private:
  struct Running {
    DWORD key;
    DWORD group;
  };
  Helpers() { InitializeCriticalSection(&section_); }
  class Lock {
   public:
    explicit Lock(CRITICAL_SECTION& s) : s_(s) { EnterCriticalSection(&s_); }
    ~Lock() { LeaveCriticalSection(&s_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    CRITICAL_SECTION& s_;
  };
  CRITICAL_SECTION section_;
  std::vector<Running> running_;
};

// Shared by the caller and the helper; whichever lets go last frees it.
struct Call {
  DWORD key;
  std::function<bool()> ready;  // may be empty
  std::function<LONG_PTR()> work;
  bool started = false;
  LONG_PTR value = 0;
};

DWORD WINAPI RunCall(void* parameter) {
  std::unique_ptr<std::shared_ptr<Call>> own(static_cast<std::shared_ptr<Call>*>(parameter));
  Call& call = **own;
  if (!call.ready || call.ready()) {
    call.started = true;
    call.value = call.work();
  }
  Helpers::Get().Release(call.key);
  return 0;
}

// Waits for the thread to end, at most boundMs, serving what other threads send to ours.
bool WaitServingSentMessages(HANDLE thread, unsigned boundMs) {
  const ULONGLONG deadline = GetTickCount64() + boundMs;
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    const DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
    const DWORD r = MsgWaitForMultipleObjectsEx(1, &thread, left, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
    if (r == WAIT_OBJECT_0) return true;
    if (r != WAIT_OBJECT_0 + 1) return false;
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

constexpr BoundedResult kRefused{BoundedState::kNotStarted, 0};

BoundedResult Run(DWORD key, DWORD group, std::function<bool()> ready, std::function<LONG_PTR()> work,
                  unsigned boundMs) {
  if (!Helpers::Get().Claim(key, group)) return kRefused;
  auto call = std::make_shared<Call>();
  call->key = key;
  call->ready = std::move(ready);
  call->work = std::move(work);
  auto* helperShare = new std::shared_ptr<Call>(call);
  UniqueHandle thread(
      CreateThread(nullptr, kHelperStack, RunCall, helperShare, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  if (!thread) {
    delete helperShare;
    Helpers::Get().Release(key);
    return kRefused;
  }
  // Past the bound the helper is left to end on its own; its handle is not needed for that.
  if (!WaitServingSentMessages(thread.get(), boundMs)) return BoundedResult{BoundedState::kUnfinished, 0};
  if (!call->started) return kRefused;
  return BoundedResult{BoundedState::kFinished, call->value};
}

}  // namespace

BoundedResult RunBounded(DWORD key, std::function<LONG_PTR()> work, unsigned boundMs) {
  return Run(key, key, {}, std::move(work), boundMs);
}

BoundedResult RunForWindow(HWND window, std::function<LONG_PTR()> work) {
  DWORD process = 0;
  const DWORD thread = GetWindowThreadProcessId(window, &process);
  if (thread == 0) return kRefused;
  if (thread == GetCurrentThreadId()) return BoundedResult{BoundedState::kFinished, work()};
  WindowWaitJob::Frame* job = t_innermost;
  unsigned boundMs = kBoundedCallMs;
  if (job) boundMs = JobTimeout(*job, thread, kBoundedCallMs);
  if (boundMs == 0) return kRefused;
  // The thread must answer within the same part of the bound as always, and never after
  // the bound itself.
  const unsigned answerMs = boundMs * kCallAnswerMs / kBoundedCallMs;
  const double start = NowMs();
  const BoundedResult r =
      Run(thread, process, [window, answerMs] { return WindowAnswers(window, answerMs); }, std::move(work), boundMs);
  if (job) Charge(job, thread, NowMs() - start, !r.finished() && IsWindow(window));
  return r;
}

int UnfinishedBoundedCalls() { return Helpers::Get().Count(); }

}  // namespace tarvik
