// Opens the program's MainWindow inside the test process, with the program's handlers
// bound, and reads its window list. One session per test.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "inspector/globals.h"
#include "inspector/main_window.h"
#include "inspector/startup.h"
#include "program_handlers.h"
#include "system/runtime.h"

namespace testsupport {

class MainWindowSession {
 public:
  MainWindowSession() {
    int count = 0;
    const tarvik::HandlerBinding* handlers = tarvik::ProgramHandlers(count);
    tarvik::RuntimeStartup(handlers, count);
    tarvik::InitializeGlobals();
    opened_ = tarvik::LoadWindow(tarvik::WindowId::Main, {}, false);
  }
  ~MainWindowSession() {
    tarvik::UnloadWindow(tarvik::WindowId::Main);
    // Closing the program's last window asks the message loop to end; no loop here.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    tarvik::FreeGlobals();
  }
  MainWindowSession(const MainWindowSession&) = delete;
  MainWindowSession& operator=(const MainWindowSession&) = delete;

  bool opened() const { return opened_; }
  HWND window() const { return tarvik::WindowHandle(tarvik::WindowId::Main); }

  int rows() const { return tarvik::ListViewItemCount(tarvik::mainwin::WindowList); }
  std::string cell(int row, int column) const {
    return tarvik::ListViewGetItemText(tarvik::mainwin::WindowList, row, column);
  }

  // Dispatches messages until the condition holds or the time is up.
  static bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 3000) {
    const DWORD start = GetTickCount();
    for (;;) {
      tarvik::DoEvents();
      if (done()) return true;
      if (GetTickCount() - start > timeoutMs) return false;
      Sleep(1);
    }
  }

 private:
  bool opened_ = false;
};

}  // namespace testsupport
