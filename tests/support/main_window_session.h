// Opens the program's MainWindow inside the test process, with the program's handlers
// bound, and reads its window list. One session per test.
#pragma once

#include <windows.h>

#include <string>

#include "inspector/globals.h"
#include "inspector/main_window.h"
#include "inspector/startup.h"
#include "program_handlers.h"
#include "support/gui_driver.h"
#include "system/runtime.h"

namespace testsupport {

// The runtime with every handler of the program bound, as the program starts it.
inline void StartProgramRuntime() {
  int count = 0;
  const tarvik::HandlerBinding* handlers = tarvik::ProgramHandlers(count);
  tarvik::RuntimeStartup(handlers, count);
}

// Closing the program's last window asks the message loop to end; with no such loop
// here, the request is dropped so that it ends no later pump.
inline void DropQuitRequest() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

class MainWindowSession {
 public:
  MainWindowSession() {
    DropQuitRequest();
    StartProgramRuntime();
    tarvik::InitializeGlobals();
    opened_ = tarvik::LoadWindow(tarvik::WindowId::Main, {}, false);
  }
  ~MainWindowSession() {
    tarvik::UnloadWindow(tarvik::WindowId::Main);
    DropQuitRequest();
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

 private:
  bool opened_ = false;
};

}  // namespace testsupport
