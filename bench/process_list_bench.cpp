// The process list's refresh (FillProcessList, what "刷新进程" runs, with the process
// manager open) against the floor: a loop written from the Win32 API alone that makes the
// least calls giving the same cells, into a list view of its own. Both lists are compared
// cell by cell. Runs at 10, 30 and 60 fixture processes and prints, per size, the median
// of both times and their ratio.
//
// The floor: one NtQuerySystemInformation into a buffer large enough (names, IDs, parents,
// thread counts), one
// EnumWindows (each process's first top-level window), then per listed process its root
// owner, title, class and thread, its executable's path (the first entry of its loader
// list), and one version read per file.
//
// Needs fixture.exe beside it (built with the tests) and a display.
#include <windows.h>
#include <winternl.h>
#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "program_handlers.h"
#include "processes/process_list.h"
#include "support/fixture_client.h"
#include "system/runtime.h"

namespace {

constexpr int kSizes[] = {10, 30, 60};
constexpr int kRounds = 15;
constexpr int kColumns = 13;

double Now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// ---- the floor ----

// The head of one SystemProcessInformation entry, up to the fields read.
struct Entry {
  ULONG NextEntryOffset;
  ULONG NumberOfThreads;
  BYTE unread[48];
  UNICODE_STRING ImageName;
  LONG BasePriority;
  HANDLE UniqueProcessId;
  HANDLE InheritedFromUniqueProcessId;
};

using VersionSizeCall = DWORD(WINAPI*)(LPCSTR, LPDWORD);
using VersionReadCall = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPVOID);
using VersionQueryCall = BOOL(WINAPI*)(LPCVOID, LPCSTR, LPVOID*, PUINT);
VersionSizeCall versionSize;
VersionReadCall versionRead;
VersionQueryCall versionQuery;

struct Version {
  std::string company, description, product;
};

Version ReadVersion(const std::string& path) {
  Version v;
  DWORD unused = 0;
  const DWORD size = versionSize(path.c_str(), &unused);
  if (size == 0) return v;
  std::vector<BYTE> data(size);
  if (!versionRead(path.c_str(), 0, size, data.data())) return v;
  char key[16] = "040904E4";
  WORD* translation = nullptr;
  UINT length = 0;
  if (versionQuery(data.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) &&
      length >= 4)
    std::snprintf(key, sizeof key, "%04x%04x", translation[0], translation[1]);
  auto text = [&](const char* name) {
    char query[96];
    std::snprintf(query, sizeof query, "\\StringFileInfo\\%s\\%s", key, name);
    char* value = nullptr;
    UINT n = 0;
    return versionQuery(data.data(), query, reinterpret_cast<void**>(&value), &n) && value ? std::string(value)
                                                                                         : std::string();
  };
  v.company = text("CompanyName");
  v.description = text("FileDescription");
  v.product = text("ProductName");
  return v;
}

BOOL CALLBACK FirstWindow(HWND window, LPARAM map) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != 0) reinterpret_cast<std::unordered_map<DWORD, HWND>*>(map)->emplace(pid, window);
  return TRUE;
}

// ASCII letters only, double-byte characters left whole.
std::string Cased(std::string s, bool upper) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (IsDBCSLeadByteEx(936, static_cast<BYTE>(c))) ++i;
    else if (upper && c >= 'a' && c <= 'z') s[i] = static_cast<char>(c - 32);
    else if (!upper && c >= 'A' && c <= 'Z') s[i] = static_cast<char>(c + 32);
  }
  return s;
}

void SetCell(HWND list, int row, int column, const std::string& text) {
  LVITEMA item{};
  item.iSubItem = column;
  item.pszText = const_cast<char*>(text.c_str());
  SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void FloorFill(HWND list) {
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
  const auto processes = static_cast<SYSTEM_INFORMATION_CLASS>(5);
  ULONG size = 256 * 1024;  // large enough here: one query
  std::vector<ULONGLONG> buffer;
  for (;;) {
    buffer.assign(size / 8 + 1, 0);
    ULONG returned = 0;
    const LONG status =
        NtQuerySystemInformation(processes, buffer.data(), static_cast<ULONG>(buffer.size() * 8), &returned);
    if (status == 0) break;
    if (status != static_cast<LONG>(0xC0000004L)) {  // not a list that outgrew the buffer
      SendMessageA(list, WM_SETREDRAW, TRUE, 0);
      return;
    }
    size = std::max(returned, static_cast<ULONG>(buffer.size() * 8)) + 16384;
  }
  std::unordered_map<DWORD, HWND> first;
  EnumWindows(FirstWindow, reinterpret_cast<LPARAM>(&first));
  std::map<std::string, Version> versions;
  const auto* bytes = reinterpret_cast<const BYTE*>(buffer.data());
  for (ULONG at = 0;;) {
    const auto* e = reinterpret_cast<const Entry*>(bytes + at);
    const DWORD pid = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(e->UniqueProcessId));
    const auto found = first.find(pid);
    HWND root = found == first.end() ? nullptr : GetAncestor(found->second, GA_ROOTOWNER);
    if (root) {
      char name[512] = {};
      if (e->ImageName.Buffer)
        WideCharToMultiByte(936, WC_COMPOSITECHECK, e->ImageName.Buffer, e->ImageName.Length / 2, name, 511,
                            nullptr, nullptr);
      char title[255] = {};
      GetWindowTextA(root, title, 255);
      char cls[259] = {};
      GetClassNameA(root, cls, sizeof cls);
      const DWORD thread = GetWindowThreadProcessId(root, nullptr);
      std::string path;
      if (std::strcmp(name, "smss.exe") == 0) {
        path = "C:\\WINDOWS\\system32\\smss.exe";
      } else if (HANDLE p = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid)) {
        char module[MAX_PATH + 1] = {};
        GetModuleFileNameExA(p, nullptr, module, MAX_PATH);
        CloseHandle(p);
        path = Cased(module, false);
        if (path.find("\\??\\") != std::string::npos) path.erase(0, 4);
      }
      auto version = versions.find(path);
      if (version == versions.end()) version = versions.emplace(path, ReadVersion(path)).first;

      const int row = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
      const std::string number = std::to_string(row + 1);
      LVITEMA item{};
      item.mask = LVIF_TEXT;
      item.iItem = row;
      item.pszText = const_cast<char*>(number.c_str());
      SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
      SetCell(list, row, 1, e->ImageName.Buffer ? name : "System Idle Process");
      SetCell(list, row, 2, version->second.product);
      SetCell(list, row, 3, std::to_string(static_cast<int>(pid)));
      const auto parent = static_cast<int>(reinterpret_cast<INT_PTR>(e->InheritedFromUniqueProcessId));
      SetCell(list, row, 4, std::to_string(parent));
      SetCell(list, row, 5, std::to_string(static_cast<int>(thread)));
      SetCell(list, row, 6, std::to_string(static_cast<int>(e->NumberOfThreads)));
      SetCell(list, row, 7, std::to_string(static_cast<int>(reinterpret_cast<INT_PTR>(root))));
      SetCell(list, row, 8, title);
      SetCell(list, row, 9, cls);
      SetCell(list, row, 10, version->second.description);
      SetCell(list, row, 11, Cased(path, true));
      SetCell(list, row, 12, version->second.company);
    }
    if (e->NextEntryOffset == 0) break;
    at += e->NextEntryOffset;
  }
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

// A window of its own with a report list made like the process manager's (size, styles,
// font, column widths), so that both lists lay out and scroll alike.
HWND MakeFloorList(HWND like) {
  RECT frameRect{}, listRect{};
  GetWindowRect(GetParent(like), &frameRect);
  GetWindowRect(like, &listRect);
  MapWindowPoints(nullptr, GetParent(like), reinterpret_cast<POINT*>(&listRect), 2);
  HWND frame = CreateWindowExA(0, "STATIC", "floor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                               frameRect.right - frameRect.left, frameRect.bottom - frameRect.top, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  const DWORD style = static_cast<DWORD>(GetWindowLongA(like, GWL_STYLE));
  HWND list = CreateWindowExA(static_cast<DWORD>(GetWindowLongA(like, GWL_EXSTYLE)), WC_LISTVIEWA, "", style,
                              listRect.left, listRect.top, listRect.right - listRect.left,
                              listRect.bottom - listRect.top, frame, nullptr, GetModuleHandleA(nullptr), nullptr);
  SendMessageA(list, WM_SETFONT, SendMessageA(like, WM_GETFONT, 0, 0), FALSE);
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, SendMessageA(like, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
  for (int c = 0; c < kColumns; ++c) {
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = static_cast<int>(SendMessageA(like, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0));
    column.pszText = const_cast<char*>("c");
    SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
  }
  return list;
}

// ---- comparing the two lists ----

using Cells = std::vector<std::vector<std::string>>;

Cells ReadCells(HWND list) {
  Cells rows;
  const int n = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  for (int r = 0; r < n; ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < kColumns; ++c) {
      char buffer[1024] = {};
      LVITEMA item{};
      item.iSubItem = c;
      item.pszText = buffer;
      item.cchTextMax = sizeof buffer;
      SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&item));
      row.push_back(buffer);
    }
    rows.push_back(row);
  }
  return rows;
}

// Prints the first difference; true when there is none.
bool SameCells(const Cells& real, const Cells& floor) {
  if (real.size() != floor.size()) {
    std::printf("  rows differ: %u against %u\n", static_cast<unsigned>(real.size()),
                static_cast<unsigned>(floor.size()));
    return false;
  }
  for (std::size_t r = 0; r < real.size(); ++r)
    for (int c = 0; c < kColumns; ++c)
      if (real[r][c] != floor[r][c]) {
        std::printf("  row %u column %d: \"%s\" against \"%s\"\n", static_cast<unsigned>(r), c, real[r][c].c_str(),
                    floor[r][c].c_str());
        return false;
      }
  return true;
}

}  // namespace

int main() {
  HMODULE version = LoadLibraryA("version.dll");
  auto entry = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(version, name)); };
  versionSize = reinterpret_cast<VersionSizeCall>(entry("GetFileVersionInfoSizeA"));
  versionRead = reinterpret_cast<VersionReadCall>(entry("GetFileVersionInfoA"));
  versionQuery = reinterpret_cast<VersionQueryCall>(entry("VerQueryValueA"));
  if (!versionSize || !versionRead || !versionQuery) return 1;

  int n = 0;
  const tarvik::HandlerBinding* handlers = tarvik::ProgramHandlers(n);
  tarvik::RuntimeStartup(handlers, n);
  if (!tarvik::LoadWindow(tarvik::WindowId::ProcessManager, {}, false)) return 1;
  HWND real = tarvik::ControlHandle({tarvik::WindowId::ProcessManager, "进程列表"});
  HWND floor = MakeFloorList(real);

  std::vector<std::unique_ptr<testsupport::FixtureProcess>> fixtures;
  bool allSame = true;
  std::printf("%10s %6s %14s %12s %8s %7s\n", "fixtures", "rows", "FillProcessList", "floor", "ratio", "cells");
  for (const int size : kSizes) {
    while (static_cast<int>(fixtures.size()) < size) {
      fixtures.push_back(std::make_unique<testsupport::FixtureProcess>("single"));
      if (!fixtures.back()->ready()) {
        std::printf("fixture %u did not start\n", static_cast<unsigned>(fixtures.size()));
        return 1;
      }
    }
    std::vector<double> fills, floors;
    for (int round = 0; round <= kRounds; ++round) {
      // Alternated, so that whatever else the machine does weighs on both alike; the
      // first round warms both up and is not counted.
      double t = Now();
      tarvik::FillProcessList();
      const double fill = Now() - t;
      tarvik::DoEvents();
      t = Now();
      FloorFill(floor);
      const double bare = Now() - t;
      tarvik::DoEvents();
      if (round == 0) continue;
      fills.push_back(fill);
      floors.push_back(bare);
    }
    // Back to back, so that nothing changes between them; a thread count that moved
    // meanwhile is given a second try.
    bool same = false;
    for (int attempt = 0; attempt < 3 && !same; ++attempt) {
      tarvik::FillProcessList();
      FloorFill(floor);
      same = SameCells(ReadCells(real), ReadCells(floor));
    }
    allSame = allSame && same;
    const double fill = Median(fills);
    const double bare = Median(floors);
    std::printf("%10d %6d %12.2f ms %9.2f ms %8.2f %7s\n", size,
                static_cast<int>(SendMessageA(real, LVM_GETITEMCOUNT, 0, 0)), fill, bare, fill / bare,
                same ? "same" : "DIFFER");
  }
  std::printf("(medians of %d rounds each)\n", kRounds);
  tarvik::UnloadWindow(tarvik::WindowId::ProcessManager);
  return allSame ? 0 : 2;
}
