// Starts the fixture program with one scenario and reads what it reports.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/gui_driver.h"
#include "system/handles.h"

namespace testsupport {

// The running test program's file, and its folder (the fixture and Tarvik.exe are built
// there).
inline std::string ProgramPath() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return path;
}
inline std::string ProgramFolder() {
  const std::string path = ProgramPath();
  return path.substr(0, path.find_last_of("\\/") + 1);
}

// A handle as the program's boxes and lists write it, and as the fixture reports it.
inline std::string HandleText(HWND window) { return std::to_string(static_cast<int>(reinterpret_cast<INT_PTR>(window))); }

// The system may spell a path's letters in another case than the one we started with.
inline bool SamePath(std::string a, std::string b) {
  for (std::string* path : {&a, &b})
    for (char& c : *path)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return a == b;
}

// Waits until the thread of a fixture's window has handled everything sent or posted to
// it before: a number posted as WM_APP comes back as the window's property. What a
// request set off there (an activation that follows a show, say) has happened by then,
// and cannot come later to disturb the next step.
inline bool CaughtUp(HWND window, DWORD ms = 5000) {
  static INT_PTR lastMark = 0;
  const INT_PTR mark = ++lastMark;
  if (!PostMessageA(window, WM_APP, static_cast<WPARAM>(mark), 0)) return false;
  return PumpUntil([window, mark] { return reinterpret_cast<INT_PTR>(GetPropA(window, "FixtureCaughtUp")) == mark; },
                   ms);
}

class FixtureProcess {
 public:
  // Starts "fixture.exe scenario args..." and waits (at most timeoutMs) for "ready".
  explicit FixtureProcess(const std::string& scenario, const std::vector<std::string>& args = {},
                          DWORD timeoutMs = 15000)
      : child_(CommandLine(scenario, args), Startup(), CREATE_NO_WINDOW) {
    // The child's ends of the pipes are its own now.
    childOut_.reset();
    childIn_.reset();
    if (child_.started()) ReadUntilReady(timeoutMs);
  }
  ~FixtureProcess() { End(); }
  FixtureProcess(const FixtureProcess&) = delete;
  FixtureProcess& operator=(const FixtureProcess&) = delete;

  bool ready() const { return ready_; }
  DWORD pid() const { return child_.pid(); }
  HANDLE process() const { return child_.process(); }
  std::string value(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
  }
  HWND window(const std::string& key) const {
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(std::stoll("0" + value(key))));
  }
  unsigned long number(const std::string& key) const { return std::stoul("0" + value(key)); }

  // Closing its input asks it to end; one that does not is ended by force.
  void End() {
    in_.reset();
    child_.End(2000);
    out_.reset();
  }

 private:
  void ReadUntilReady(DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    std::string buffer;
    while (GetTickCount() - start < timeoutMs) {
      DWORD avail = 0;
      if (!PeekNamedPipe(out_.get(), nullptr, 0, nullptr, &avail, nullptr)) return;
      if (avail == 0) {
        if (WaitForSingleObject(child_.process(), 10) == WAIT_OBJECT_0) return;
        continue;
      }
      char chunk[512];
      DWORD got = 0;
      if (!ReadFile(out_.get(), chunk, avail < sizeof chunk ? avail : sizeof chunk, &got, nullptr)) return;
      buffer.append(chunk, got);
      std::size_t nl;
      while ((nl = buffer.find('\n')) != std::string::npos) {
        std::string l = buffer.substr(0, nl);
        buffer.erase(0, nl + 1);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (l == "ready") {
          ready_ = true;
          return;
        }
        const std::size_t eq = l.find('=');
        if (eq != std::string::npos) values_[l.substr(0, eq)] = l.substr(eq + 1);
      }
    }
  }

  static std::string CommandLine(const std::string& scenario, const std::vector<std::string>& args) {
    std::string cmd = "\"" + ProgramFolder() + "fixture.exe\" " + scenario;
    for (const auto& a : args) cmd += " \"" + a + "\"";
    return cmd;
  }

  // Makes the two pipes; the child gets the ends it inherits through the startup.
  STARTUPINFOA* Startup() {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, inRead = nullptr, inWrite = nullptr;
    CreatePipe(&outRead, &outWrite, &sa, 0);
    CreatePipe(&inRead, &inWrite, &sa, 0);
    out_.reset(outRead);
    childOut_.reset(outWrite);
    childIn_.reset(inRead);
    in_.reset(inWrite);
    SetHandleInformation(out_.get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(in_.get(), HANDLE_FLAG_INHERIT, 0);
    startup_.cb = sizeof startup_;
    startup_.dwFlags = STARTF_USESTDHANDLES;
    startup_.hStdInput = childIn_.get();
    startup_.hStdOutput = childOut_.get();
    startup_.hStdError = childOut_.get();
    return &startup_;
  }

  // Declared before the child: the pipes exist when it starts and outlive its end.
  tarvik::UniqueHandle out_;
  tarvik::UniqueHandle in_;
  tarvik::UniqueHandle childOut_;
  tarvik::UniqueHandle childIn_;
  STARTUPINFOA startup_{};
  ChildProcess child_;
  bool ready_ = false;
  std::map<std::string, std::string> values_;
};

}  // namespace testsupport
