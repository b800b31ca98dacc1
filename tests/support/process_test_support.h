// What the process manager's GUI tests share: rows of the lists, message boxes answered
// from a helper thread, and code run inside a modal window's own loop.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <tlhelp32.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "processes/process_windows.h"
#include "support/gui_driver.h"
#include "support/main_window_session.h"
#include "system/handles.h"
#include "system/runtime.h"

namespace proctest {

using tarvik::Ctl;
using tarvik::Text;
using tarvik::WindowId;

// Closing the program's last window posts the quit message; a test leaves none behind
// for the next one's loops.
inline void CloseAllWindows() {
  for (WindowId id : {WindowId::ThreadList, WindowId::ModuleList, WindowId::ProcessManager, WindowId::Snapshot,
                      WindowId::Transparency, WindowId::Main})
    tarvik::UnloadWindow(id);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

inline std::vector<Text> Row(const Ctl& list, int row, int columns) {
  std::vector<Text> cells;
  for (int c = 0; c < columns; ++c) cells.push_back(tarvik::ListViewGetItemText(list, row, c));
  return cells;
}

// The row whose column holds the text, -1 when none does.
inline int RowWith(const Ctl& list, int column, const Text& text) {
  const int n = tarvik::ListViewItemCount(list);
  for (int r = 0; r < n; ++r)
    if (tarvik::ListViewGetItemText(list, r, column) == text) return r;
  return -1;
}

inline Text Decimal(unsigned long value) { return tarvik::ToText(static_cast<int>(value)); }

inline int ThreadCountNow(DWORD pid) {
  tarvik::UniqueHandle s(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  THREADENTRY32 e{};
  e.dwSize = sizeof e;
  int n = 0;
  for (BOOL more = Thread32First(s.get(), &e); more; more = Thread32Next(s.get(), &e)) n += e.th32OwnerProcessID == pid;
  return n;
}

// The previous suspend count of a thread, read by suspending and resuming it once.
inline int SuspendCountOf(DWORD threadId) {
  tarvik::UniqueHandle t(OpenThread(THREAD_SUSPEND_RESUME, FALSE, threadId));
  if (!t) return -1;
  const DWORD previous = SuspendThread(t.get());
  ResumeThread(t.get());
  return static_cast<int>(previous);
}

// Answers the next message box of this process from a helper thread, pressing OK, and
// keeps its title and text.
class MessageBoxAnswerer {
 public:
  MessageBoxAnswerer() : thread_([this] { Run(); }) {}
  ~MessageBoxAnswerer() { Join(); }
  // The box's text, empty when none appeared within ten seconds.
  Text Join() {
    if (thread_.joinable()) thread_.join();
    return text_;
  }
  // The text of a box that has appeared until now, empty when none did; stops watching.
  Text Stop() {
    stop_ = true;
    return Join();
  }
  Text title() const { return title_; }

 private:
  void Run() {
    HWND box = nullptr;
    testsupport::PollUntil([&] { return stop_ || (box = testsupport::OwnMessageBox()) != nullptr; }, 10000);
    if (!box) return;
    title_ = testsupport::TextOf(box);
    text_ = testsupport::MessageBoxText(box);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  }
  Text text_;
  Text title_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Runs code when this thread next dispatches its messages (inside a fill that processes
// them, say), through a message-only window of its own.
class PostedCall {
 public:
  PostedCall() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ProcTestPostedCall";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~PostedCall() { DestroyWindow(window_); }
  PostedCall(const PostedCall&) = delete;
  PostedCall& operator=(const PostedCall&) = delete;
  void Post(std::function<void()> call) {
    call_ = std::move(call);
    ran_ = false;
    PostMessageA(window_, WM_APP, 0, 0);
  }
  bool ran() const { return ran_; }

 private:
  static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<PostedCall*>(GetWindowLongPtrA(h, GWLP_USERDATA));
    if (msg != WM_APP || !self) return DefWindowProcA(h, msg, wp, lp);
    self->ran_ = true;
    if (self->call_) self->call_();
    return 0;
  }
  HWND window_ = nullptr;
  std::function<void()> call_;
  bool ran_ = false;
};

// Ends the test program with a failure code when this thread is ended before the watch
// does: a test whose thread is ended by force would otherwise stop without a word, and
// with the exit code of whatever thread ends last.
class ThreadEndWatch {
 public:
  ThreadEndWatch()
      : thread_(OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId())),
        done_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
        watcher_([this] {
          HANDLE waits[2] = {done_.get(), thread_.get()};
          if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return;
          std::fputs("the test's own thread was ended\n", stderr);
          TerminateProcess(GetCurrentProcess(), 3);
        }) {}
  ~ThreadEndWatch() {
    SetEvent(done_.get());
    watcher_.join();
  }
  ThreadEndWatch(const ThreadEndWatch&) = delete;
  ThreadEndWatch& operator=(const ThreadEndWatch&) = delete;

 private:
  tarvik::UniqueHandle thread_;
  tarvik::UniqueHandle done_;
  std::thread watcher_;
};

// Gives the process only the rights named (for everyone), as a process of another user
// or a protected one would: an action that asks for more is refused.
inline bool RestrictProcessRights(HANDLE process, DWORD rights) {
  BYTE buffer[256] = {};
  auto* acl = reinterpret_cast<PACL>(buffer);
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone)) return false;
  const bool built =
      InitializeAcl(acl, sizeof buffer, ACL_REVISION) && AddAccessAllowedAce(acl, ACL_REVISION, rights, everyone);
  const bool set = built && SetSecurityInfo(process, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                            acl, nullptr) == ERROR_SUCCESS;
  FreeSid(everyone);
  return set;
}

// Opens a modal window with `open` and runs `body` inside the window's own loop once the
// window exists; the window is closed after the body unless the body closed it.
class WhileModal {
 public:
  WhileModal(WindowId window, std::function<void()> body, const std::function<void()>& open) {
    Current() = this;
    window_ = window;
    body_ = std::move(body);
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, Tick);
    open();
    KillTimer(nullptr, timer);
    Current() = nullptr;
  }
  bool ran() const { return ran_; }

 private:
  static WhileModal*& Current() {
    static WhileModal* current = nullptr;
    return current;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
    WhileModal* self = Current();
    if (!self || self->ran_ || !tarvik::IsWindowOpen(self->window_)) return;
    KillTimer(nullptr, id);
    self->ran_ = true;
    self->body_();
    tarvik::UnloadWindow(self->window_);
  }
  WindowId window_{};
  std::function<void()> body_;
  bool ran_ = false;
};

}  // namespace proctest
