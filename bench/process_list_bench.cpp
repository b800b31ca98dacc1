// One fill of the process list against a bare loop of the system queries that the fill
// has to make, with at least 30 fixture processes running, in the same run. Prints the
// median of several rounds of each and their ratio.
//
// Needs fixture.exe beside it (built with the tests) and a display.
#include <windows.h>
#include <winternl.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "inspector/startup.h"
#include "processes/process_list.h"
#include "support/fixture_client.h"
#include "system/runtime.h"

namespace {

constexpr int kFixtures = 30;
constexpr int kRounds = 9;

double Now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

DWORD sought = 0;
HWND found = nullptr;

BOOL CALLBACK FirstWindowOf(HWND window, LPARAM) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == sought) {
    found = GetAncestor(window, GA_ROOTOWNER);
    return FALSE;
  }
  found = nullptr;
  return TRUE;
}

// The same system calls as the fill, in the same number, with nothing around them.
int BareQueries() {
  ULONG size = 0;
  const auto info = static_cast<SYSTEM_INFORMATION_CLASS>(5);
  NtQuerySystemInformation(info, nullptr, 0, &size);
  std::vector<ULONGLONG> buffer((size + 7) / 8 + 2048);
  if (NtQuerySystemInformation(info, buffer.data(), static_cast<ULONG>(buffer.size() * 8), &size) != 0) return -1;
  int listed = 0;
  const auto* bytes = reinterpret_cast<const BYTE*>(buffer.data());
  for (ULONG at = 0;;) {
    const auto* e = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(bytes + at);
    const DWORD pid = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(e->UniqueProcessId));
    char name[512];
    if (e->ImageName.Buffer)
      WideCharToMultiByte(936, WC_COMPOSITECHECK, e->ImageName.Buffer, e->ImageName.Length / 2, name, 511, nullptr,
                          nullptr);
    if (pid != 0 && pid != 4) {
      if (HANDLE p = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid)) {
        HANDLE token = nullptr;
        const BOOL opened = OpenProcessToken(p, TOKEN_QUERY, &token);
        CloseHandle(p);
        if (opened) {
          DWORD need = 0;
          GetTokenInformation(token, TokenUser, nullptr, 0, &need);
          std::vector<BYTE> user(need ? need : 1);
          if (GetTokenInformation(token, TokenUser, user.data(), need, &need)) {
            PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
            char account[256], domain[256];
            DWORD an = 0, dn = 0;
            SID_NAME_USE use;
            LookupAccountSidA(nullptr, sid, nullptr, &an, nullptr, &dn, &use);
            an = sizeof account;
            dn = sizeof domain;
            LookupAccountSidA(nullptr, sid, account, &an, domain, &dn, &use);
          }
          CloseHandle(token);
        }
      }
    }
    if (HANDLE p = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid)) {
      PROCESS_MEMORY_COUNTERS counters{};
      GetProcessMemoryInfo(p, &counters, sizeof counters);
      CloseHandle(p);
    }
    char path[MAX_PATH] = {};
    HANDLE modules = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
    if (modules != INVALID_HANDLE_VALUE) {
      MODULEENTRY32 m{};
      m.dwSize = sizeof m;
      if (Module32First(modules, &m)) lstrcpynA(path, m.szExePath, MAX_PATH);
      CloseHandle(modules);
    }
    sought = pid;
    found = nullptr;
    EnumWindows(FirstWindowOf, 0);
    if (found) {
      ++listed;
      char title[255];
      GetWindowTextA(found, title, 255);
      char cls[259];
      GetClassNameA(found, cls, sizeof cls);
      DWORD scratch;
      GetWindowThreadProcessId(found, &scratch);
      HANDLE processes = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
      PROCESSENTRY32 pe{};
      pe.dwSize = sizeof pe;
      for (BOOL more = Process32First(processes, &pe); more; more = Process32Next(processes, &pe))
        if (pe.th32ProcessID == pid) break;
      CloseHandle(processes);
      if (HMODULE file = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {
        if (HRSRC r = FindResourceA(file, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16))) {
          HGLOBAL g = LoadResource(file, r);
          volatile const void* data = LockResource(g);
          (void)data;
          SizeofResource(file, r);
        }
        FreeLibrary(file);
      }
    }
    if (e->NextEntryOffset == 0) break;
    at += e->NextEntryOffset;
  }
  return listed;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  std::vector<std::unique_ptr<testsupport::FixtureProcess>> fixtures;
  for (int i = 0; i < kFixtures; ++i) {
    fixtures.push_back(std::make_unique<testsupport::FixtureProcess>("single"));
    if (!fixtures.back()->ready()) {
      std::printf("fixture %d did not start\n", i);
      return 1;
    }
  }
  int n = 0;
  const tarvik::HandlerBinding* handlers = tarvik::ProgramHandlers(n);
  tarvik::RuntimeStartup(handlers, n);
  if (!tarvik::LoadWindow(tarvik::WindowId::ProcessManager, {}, false)) return 1;
  const tarvik::Ctl list{tarvik::WindowId::ProcessManager, "进程列表"};

  std::vector<double> fills, bares;
  int rows = 0, listed = 0;
  for (int round = 0; round < kRounds; ++round) {
    double t = Now();
    tarvik::FillProcessList();
    fills.push_back(Now() - t);
    rows = tarvik::ListViewItemCount(list);
    t = Now();
    listed = BareQueries();
    bares.push_back(Now() - t);
  }
  const double fill = Median(fills);
  const double bare = Median(bares);
  std::printf("fixture processes: %d, rows listed: %d (bare loop found %d)\n", kFixtures, rows, listed);
  std::printf("FillProcessList: %.2f ms (median of %d)\n", fill, kRounds);
  std::printf("bare queries:    %.2f ms (median of %d)\n", bare, kRounds);
  std::printf("ratio:           %.3f\n", fill / bare);
  tarvik::UnloadWindow(tarvik::WindowId::ProcessManager);
  return 0;
}
