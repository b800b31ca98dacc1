// Starts the fixture program with one scenario and reads what it reports.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace testsupport {

// The folder of the running test program (the fixture and Tarvik.exe are built there).
inline std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s = path;
  return s.substr(0, s.find_last_of("\\/") + 1);
}

class FixtureProcess {
 public:
  // Starts "fixture.exe scenario args..." and waits (at most timeoutMs) for "ready".
  explicit FixtureProcess(const std::string& scenario, const std::vector<std::string>& args = {},
                          DWORD timeoutMs = 15000) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, inRead = nullptr, inWrite = nullptr;
    CreatePipe(&outRead, &outWrite, &sa, 0);
    CreatePipe(&inRead, &inWrite, &sa, 0);
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    std::string cmd = "\"" + ProgramFolder() + "fixture.exe\" " + scenario;
    for (const auto& a : args) cmd += " \"" + a + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = inRead;
    si.hStdOutput = outWrite;
    si.hStdError = outWrite;
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back(0);
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                       nullptr, &si, &pi_)) {
      started_ = true;
    }
    CloseHandle(outWrite);
    CloseHandle(inRead);
    out_ = outRead;
    in_ = inWrite;
    if (started_) ReadUntilReady(timeoutMs);
  }
  ~FixtureProcess() { End(); }
  FixtureProcess(const FixtureProcess&) = delete;
  FixtureProcess& operator=(const FixtureProcess&) = delete;

  bool ready() const { return ready_; }
  DWORD pid() const { return pi_.dwProcessId; }
  HANDLE process() const { return pi_.hProcess; }
  std::string value(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
  }
  HWND window(const std::string& key) const {
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(std::stoll("0" + value(key))));
  }
  unsigned long number(const std::string& key) const { return std::stoul("0" + value(key)); }

  void End() {
    if (in_) {
      CloseHandle(in_);
      in_ = nullptr;
    }
    if (started_) {
      if (WaitForSingleObject(pi_.hProcess, 2000) != WAIT_OBJECT_0) TerminateProcess(pi_.hProcess, 1);
      WaitForSingleObject(pi_.hProcess, 5000);
      CloseHandle(pi_.hProcess);
      CloseHandle(pi_.hThread);
      started_ = false;
    }
    if (out_) {
      CloseHandle(out_);
      out_ = nullptr;
    }
  }

 private:
  void ReadUntilReady(DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    std::string buffer;
    while (GetTickCount() - start < timeoutMs) {
      DWORD avail = 0;
      if (!PeekNamedPipe(out_, nullptr, 0, nullptr, &avail, nullptr)) return;
      if (avail == 0) {
        if (WaitForSingleObject(pi_.hProcess, 10) == WAIT_OBJECT_0) return;
        continue;
      }
      char chunk[512];
      DWORD got = 0;
      if (!ReadFile(out_, chunk, avail < sizeof chunk ? avail : sizeof chunk, &got, nullptr)) return;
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

  PROCESS_INFORMATION pi_{};
  HANDLE out_ = nullptr;
  HANDLE in_ = nullptr;
  bool started_ = false;
  bool ready_ = false;
  std::map<std::string, std::string> values_;
};

}  // namespace testsupport
