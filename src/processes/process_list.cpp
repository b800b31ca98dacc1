#include "processes/process_list.h"

#include <tlhelp32.h>

#include <vector>

#include "inspector/window_queries.h"
#include "processes/process_records.h"
#include "processes/process_windows.h"
#include "system/handles.h"

namespace tarvik {

std::int32_t SoughtProcessId = 0;

namespace {

// smss.exe cannot be listed by other processes; its file is always here.
constexpr const char* kSessionManagerName = "smss.exe";
constexpr const char* kSessionManagerPath = "C:\\WINDOWS\\system32\\smss.exe";

Text HandleText(HWND window) { return ToText(static_cast<int>(reinterpret_cast<INT_PTR>(window))); }

// ASCII letters only; both bytes of a double-byte character stay as they are.
Text ToUpperCase(const Text& text) {
  Text out = text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (IsLeadByte(static_cast<unsigned char>(out[i]))) ++i;
    else if (out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 'a' + 'A');
  }
  return out;
}

// The text the system keeps for the window, cut to 254 bytes.
Text WindowTextOf(HWND window) {
  Text buffer(255, ' ');
  GetWindowTextA(window, &buffer[0], 255);
  return Text(buffer.c_str());
}

}  // namespace

std::int32_t SelectedProcessId() {
  const int row = ListViewSelectedIndex(procwin::ProcessList);
  return TextToInt(ListViewGetItemText(procwin::ProcessList, row, 3));
}

BOOL CALLBACK MatchProcessRootWindow(HWND window, LPARAM resultAddress) {
  auto* result = reinterpret_cast<HWND*>(resultAddress);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (static_cast<std::int32_t>(owner) == SoughtProcessId) {
    *result = GetAncestor(window, GA_ROOTOWNER);
    return FALSE;
  }
  *result = nullptr;
  return TRUE;
}

HWND FindProcessRootWindow(std::int32_t processId) {
  SoughtProcessId = processId;
  HWND result = nullptr;
  EnumWindows(MatchProcessRootWindow, reinterpret_cast<LPARAM>(&result));
  return result;
}

std::int32_t ThreadCountOfProcess(const Text& processIdOrName) {
  UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return 0;
  const std::int32_t id = TextToInt(processIdOrName);
  const Text name = id == 0 ? ToLowerCase(processIdOrName) : Text();
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry)) {
    entry.szExeFile[sizeof entry.szExeFile - 1] = 0;
    const bool matches = id != 0 ? static_cast<std::int32_t>(entry.th32ProcessID) == id
                                 : name == ToLowerCase(entry.szExeFile);
    if (matches) return static_cast<std::int32_t>(entry.cntThreads);
  }
  return 0;
}

void FillProcessList() {
  const Ctl& list = procwin::ProcessList;
  ListViewDeleteAllItems(list);
  std::vector<ProcessRecord> records;
  QueryProcessRecords(records);
  FileVersionInfo version;
  for (const ProcessRecord& r : records) {
    const Text idText = ToText(r.ProcessId);
    HWND window = FindProcessRootWindow(r.ProcessId);
    if (window == nullptr) continue;
    const int row = ListViewInsertItem(list, ToText(ListViewItemCount(list) + 1));
    ListViewSetItemText(list, row, 1, r.ProcessName);
    ListViewSetItemText(list, row, 3, ToText(r.ProcessId));
    ListViewSetItemText(list, row, 4, ToText(r.ParentProcessId));
    ListViewSetItemText(list, row, 7, HandleText(window));
    ListViewSetItemText(list, row, 8, WindowTextOf(window));
    ListViewSetItemText(list, row, 9, GetWindowClassName(window));
    ListViewSetItemText(list, row, 5, ToText(ThreadIdOfWindow(window)));
    ListViewSetItemText(list, row, 6, ToText(ThreadCountOfProcess(idText)));
    const Text path = r.ProcessName == kSessionManagerName ? Text(kSessionManagerPath) : r.ImagePath;
    ListViewSetItemText(list, row, 11, ToUpperCase(path));
    ReadFileVersionInfo(path, version);
    ListViewSetItemText(list, row, 12, version[4]);
    ListViewSetItemText(list, row, 10, version[2]);
    ListViewSetItemText(list, row, 2, version[8]);
  }
}

void OnProcessManagerLabelPressed(const EventArgs&) { LoadWindow(WindowId::ProcessManager, {}, false); }

void OnProcessManagerIconPressed(const EventArgs& args) { OnProcessManagerLabelPressed(args); }

void OnProcessManagerWindowCreated(const EventArgs&) { FillProcessList(); }

void OnProcessManagerWindowResized(const EventArgs&) {
  SetControlWidth(procwin::ProcessList, GetWindowWidth(WindowId::ProcessManager) - 16);
  SetControlHeight(procwin::ProcessList, GetWindowHeight(WindowId::ProcessManager) - 38);
}

void OnProcessListRightClicked(const EventArgs&) { PopupMenu(WindowId::ProcessManager, "进程菜单"); }

void OnProcessMenuRefresh(const EventArgs&) { FillProcessList(); }

}  // namespace tarvik
