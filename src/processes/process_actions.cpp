#include "processes/process_actions.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "processes/process_list.h"
#include "processes/process_windows.h"
#include "processes/url_encoding.h"
#include "system/handles.h"

namespace tarvik {
namespace {

void ShellOpenWithSystem(const Text& address) {
  ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

bool SelectInFolderWithSystem(const Text& path, bool renameMode) {
  PIDLIST_ABSOLUTE item = ILCreateFromPathA(path.c_str());
  if (item == nullptr) return false;
  const HRESULT result = SHOpenFolderAndSelectItems(item, 0, nullptr, renameMode ? OFASI_EDIT : 0);
  ILFree(item);
  return result == S_OK;
}

using ProcessCall = LONG(NTAPI*)(HANDLE);

// ZwSuspendProcess and ZwResumeProcess are exported by ntdll but declared by no SDK.
ProcessCall NativeProcessCall(const char* name) {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll ? reinterpret_cast<ProcessCall>(reinterpret_cast<void*>(GetProcAddress(ntdll, name))) : nullptr;
}

Text SelectedCell(int column) {
  const int row = ListViewSelectedIndex(procwin::ProcessList);
  return ListViewGetItemText(procwin::ProcessList, row, column);
}

}  // namespace

Text WebSearchHost = "www.baidu.com";
OpenAddressCall ShellOpenAddress = ShellOpenWithSystem;
SelectInFolderCall ShellSelectInFolder = SelectInFolderWithSystem;

std::int32_t GetOwnProcessId() { return static_cast<std::int32_t>(GetCurrentProcessId()); }

bool TerminateProcessById(Optional<std::int32_t> processId) {
  const std::int32_t id = processId ? *processId : GetOwnProcessId();
  UniqueHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(id)));
  if (!process) return false;
  return TerminateProcess(process.get(), 0) == 1;
}

void SuspendOrResumeProcess(std::int32_t processId, Optional<bool> suspend) {
  const bool pause = suspend.value_or(false);
  if (pause && processId == GetOwnProcessId()) return;
  UniqueHandle process(OpenProcess(0x1F0FFF, FALSE, static_cast<DWORD>(processId)));
  if (!process) return;
  if (ProcessCall call = NativeProcessCall(pause ? "ZwSuspendProcess" : "ZwResumeProcess")) call(process.get());
}

bool PathExists(const Text& path) { return PathFileExistsA(path.c_str()) == 1; }

bool OpenFolderAndSelectFile(const Text& path, Optional<bool> renameMode) {
  if (!PathExists(path)) return false;
  return ShellSelectInFolder(path, renameMode.value_or(false));
}

Text WebSearchAddress(const Text& processName) {
  return "https://" + WebSearchHost + "/s?wd=" + UrlEncode(processName);
}

void OnProcessMenuEndProcess(const EventArgs&) {
  if (TerminateProcessById(SelectedProcessId())) FillProcessList();
  else ShowMessageBox("进程结束失败");
}

void OnProcessMenuPauseProcess(const EventArgs&) { SuspendOrResumeProcess(SelectedProcessId(), true); }

void OnProcessMenuResumeProcess(const EventArgs&) { SuspendOrResumeProcess(SelectedProcessId(), false); }

void OnProcessMenuLocateFile(const EventArgs&) {
  const int row = ListViewSelectedIndex(procwin::ProcessList);
  if (row < 0) return;
  OpenFolderAndSelectFile(ListViewGetItemText(procwin::ProcessList, row, 11));
}

void OnProcessMenuSearchOnline(const EventArgs&) { ShellOpenAddress(WebSearchAddress(SelectedCell(1))); }

void OnProcessMenuCopyHandle(const EventArgs&) { SetClipboardText(SelectedCell(5)); }

}  // namespace tarvik
