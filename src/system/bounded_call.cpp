#include "system/bounded_call.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "system/handles.h"

namespace tarvik {

namespace {

// The window's thread must answer within this part of the bound, leaving the rest to the
// work itself.
constexpr unsigned kAnswerMs = kBoundedCallMs - 50;
constexpr SIZE_T kHelperStack = 64 * 1024;

// The keys of the helpers still running. Never destroyed: a helper stuck on a hung
// program may end after this program's static objects are gone.
class Helpers {
 public:
  static Helpers& Get() {
    static Helpers* helpers = new Helpers;
    return *helpers;
  }
  // False when a helper of this key still runs or too many do.
  bool Claim(DWORD key) {
    Lock lock(section_);
    if (static_cast<int>(keys_.size()) >= kMaxUnfinishedCalls) return false;
    if (std::find(keys_.begin(), keys_.end(), key) != keys_.end()) return false;
    keys_.push_back(key);
    return true;
  }
  void Release(DWORD key) {
    Lock lock(section_);
    auto it = std::find(keys_.begin(), keys_.end(), key);
    if (it != keys_.end()) keys_.erase(it);
  }
  int Count() {
    Lock lock(section_);
    return static_cast<int>(keys_.size());
  }

 private:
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
  std::vector<DWORD> keys_;
};

// Shared by the caller and the helper; whichever lets go last frees it.
struct Call {
  DWORD key;
  std::function<bool()> ready;  // may be empty
  std::function<LONG_PTR()> work;
  bool started = false;
  LONG_PTR value = 0;
};

// Asked from the helper, with a time-out of its own that leaves the work the rest of the
// bound.
bool AnswersWithin(HWND window, unsigned ms) {
  DWORD_PTR unused = 0;
  return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, ms, &unused) != 0;
}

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

BoundedResult Run(DWORD key, std::function<bool()> ready, std::function<LONG_PTR()> work, unsigned boundMs) {
  const BoundedResult refused{BoundedState::kNotStarted, 0};
  if (!Helpers::Get().Claim(key)) return refused;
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
    return refused;
  }
  // Past the bound the helper is left to end on its own; its handle is not needed for that.
  if (!WaitServingSentMessages(thread.get(), boundMs)) return BoundedResult{BoundedState::kUnfinished, 0};
  if (!call->started) return refused;
  return BoundedResult{BoundedState::kFinished, call->value};
}

}  // namespace

BoundedResult RunBounded(DWORD key, std::function<LONG_PTR()> work, unsigned boundMs) {
  return Run(key, {}, std::move(work), boundMs);
}

BoundedResult RunForWindow(HWND window, std::function<LONG_PTR()> work) {
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  if (thread == 0) return BoundedResult{BoundedState::kNotStarted, 0};
  if (thread == GetCurrentThreadId()) return BoundedResult{BoundedState::kFinished, work()};
  return Run(thread, [window] { return AnswersWithin(window, kAnswerMs); }, std::move(work), kBoundedCallMs);
}

int UnfinishedBoundedCalls() { return Helpers::Get().Count(); }

}  // namespace tarvik
