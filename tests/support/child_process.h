// A program started by a test, ended by force should it still run when its owner goes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "system/handles.h"

namespace testsupport {

class ChildProcess {
 public:
  // Starts the command line; a startup that hands over standard handles lets the child
  // inherit them.
  explicit ChildProcess(const std::string& commandLine, STARTUPINFOA* startup = nullptr, DWORD flags = 0) {
    STARTUPINFOA plain{};
    plain.cb = sizeof plain;
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back(0);
    const BOOL inherit = startup && (startup->dwFlags & STARTF_USESTDHANDLES);
    PROCESS_INFORMATION pi{};
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, inherit, flags, nullptr, nullptr,
                       startup ? startup : &plain, &pi)) {
      process_.reset(pi.hProcess);
      thread_.reset(pi.hThread);
      id_ = pi.dwProcessId;
    }
  }
  ~ChildProcess() { End(0); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Started, and not yet let go by End.
  bool started() const { return process_.valid(); }
  // Still known after End.
  DWORD pid() const { return id_; }
  HANDLE process() const { return process_.get(); }

  // Its exit code once it has ended within the time; STILL_ACTIVE while it runs on.
  DWORD ExitCodeWithin(DWORD ms) const {
    DWORD code = STILL_ACTIVE;
    if (started() && WaitForSingleObject(process_.get(), ms) == WAIT_OBJECT_0) GetExitCodeProcess(process_.get(), &code);
    return code;
  }

  // Lets it end by itself within the time, else ends it by force.
  void End(DWORD graceMs) {
    if (!started()) return;
    if (WaitForSingleObject(process_.get(), graceMs) != WAIT_OBJECT_0) TerminateProcess(process_.get(), 1);
    WaitForSingleObject(process_.get(), 5000);
    process_.reset();
    thread_.reset();
  }

 private:
  tarvik::UniqueHandle process_;
  tarvik::UniqueHandle thread_;
  DWORD id_ = 0;
};

}  // namespace testsupport
