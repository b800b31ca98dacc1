/*
 * Carries out the process menu's commands on the selected row of the process list. A handler reads
 * the row's cells and, to end, suspend or resume, also the creation time stored for the row. Those
 * actions open the process first, then compare its start time with the row's, and act through that
 * same handle. Their outcome decides whether the list is filled anew. File location and web search
 * go through replaceable function pointers.
 */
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
  // The item list belongs to this function and must be released with ILFree on each path after
  // this check.
  PIDLIST_ABSOLUTE item = ILCreateFromPathA(path.c_str());
  if (item == nullptr) return false;
  // With a count of 0 the item itself is selected in its parent folder. The shell call needs COM
  // initialised on the calling thread.
  const HRESULT result = SHOpenFolderAndSelectItems(item, 0, nullptr, renameMode ? OFASI_EDIT : 0);
  ILFree(item);
  return result == S_OK;
}

using ProcessCall = LONG(NTAPI*)(HANDLE);

// ZwSuspendProcess and ZwResumeProcess are exported by ntdll but declared by no SDK.
ProcessCall NativeProcessCall(const char* name) {
  // ntdll is mapped into every Windows process, so its handle can be looked up without loading it,
  // and there is no reference to release.
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll ? reinterpret_cast<ProcessCall>(reinterpret_cast<void*>(GetProcAddress(ntdll, name))) : nullptr;
}

Text SelectedCell(int column) {
  const int row = ListViewSelectedIndex(procwin::ProcessList);
  return ListViewGetItemText(procwin::ProcessList, row, column);
}

// Without a selection the row is negative and the time is 0, which StartedAt never accepts.
std::uint64_t SelectedCreationTime() { return ListedCreationTime(ListViewSelectedIndex(procwin::ProcessList)); }

bool StartedAt(HANDLE process, std::uint64_t creationTime) {
  FILETIME created{}, exited{}, kernel{}, user{};
  // A time of 0 stands for a row without a recorded start and must not match. Times that cannot be
  // read count as a mismatch too, so the caller reports ProcessReplaced.
  if (creationTime == 0 || !GetProcessTimes(process, &created, &exited, &kernel, &user)) return false;
  // The two halves form one 64-bit number, the form the row's time is kept in: high 1 and low 5
  // give 4294967301.
  return ((static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime) == creationTime;
}

// The process with the ID, opened with the rights the action needs and the right to read
// its creation time. Holding the handle keeps the ID from being given again meanwhile.
UniqueHandle OpenForAction(std::int32_t processId, DWORD rights) {
  return UniqueHandle(OpenProcess(rights | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processId)));
}

}  // namespace

Text WebSearchHost = "www.baidu.com";
OpenAddressCall ShellOpenAddress = ShellOpenWithSystem;
SelectInFolderCall ShellSelectInFolder = SelectInFolderWithSystem;

std::int32_t GetOwnProcessId() { return static_cast<std::int32_t>(GetCurrentProcessId()); }

ActionOutcome TerminateProcessById(std::int32_t processId, std::uint64_t listedCreationTime) {
  UniqueHandle process = OpenForAction(processId, PROCESS_TERMINATE);
  if (!process) return ActionOutcome::Failed;
  // The check has to follow the opening: made before it, the ID could pass to another process
  // between the two.
  if (!StartedAt(process.get(), listedCreationTime)) return ActionOutcome::ProcessReplaced;
  return TerminateProcess(process.get(), 0) == 1 ? ActionOutcome::Done : ActionOutcome::Failed;
}

ActionOutcome SuspendOrResumeProcess(std::int32_t processId, std::uint64_t listedCreationTime,
                                     Optional<bool> suspend) {
  // An absent value means resume.
  const bool pause = suspend.value_or(false);
  // Only suspending is refused for the own process, and before any handle is opened.
  if (pause && processId == GetOwnProcessId()) return ActionOutcome::Failed;
  UniqueHandle process = OpenForAction(processId, PROCESS_SUSPEND_RESUME);
  if (!process) return ActionOutcome::Failed;
  if (!StartedAt(process.get(), listedCreationTime)) return ActionOutcome::ProcessReplaced;
  if (ProcessCall call = NativeProcessCall(pause ? "ZwSuspendProcess" : "ZwResumeProcess")) call(process.get());
  return ActionOutcome::Done;
}

bool PathExists(const Text& path) { return PathFileExistsA(path.c_str()) == 1; }

bool OpenFolderAndSelectFile(const Text& path, Optional<bool> renameMode) {
  // A missing file ends here with false, without the shell being called.
  if (!PathExists(path)) return false;
  return ShellSelectInFolder(path, renameMode.value_or(false));
}

Text WebSearchAddress(const Text& processName) {
  return "https://" + WebSearchHost + "/s?wd=" + UrlEncode(processName);
}

// A row whose process has been replaced is out of date: the list is filled anew and
// nothing is done.
void OnProcessMenuEndProcess(const EventArgs&) {
  // Done and ProcessReplaced both refill the list, so an ended process can drop out of it; only
  // Failed shows the message.
  if (TerminateProcessById(SelectedProcessId(), SelectedCreationTime()) == ActionOutcome::Failed)
    ShowMessageBox("进程结束失败");
  else
    FillProcessList();
}

void OnProcessMenuPauseProcess(const EventArgs&) {
  // A failure, such as choosing the program itself, passes without a message and leaves the list
  // as it is.
  if (SuspendOrResumeProcess(SelectedProcessId(), SelectedCreationTime(), true) == ActionOutcome::ProcessReplaced)
    FillProcessList();
}

void OnProcessMenuResumeProcess(const EventArgs&) {
  if (SuspendOrResumeProcess(SelectedProcessId(), SelectedCreationTime(), false) == ActionOutcome::ProcessReplaced)
    FillProcessList();
}

void OnProcessMenuLocateFile(const EventArgs&) {
  if (ListViewSelectedIndex(procwin::ProcessList) < 0) return;
  OpenFolderAndSelectFile(SelectedCell(ProcessListRow::kProcessPath));
}

void OnProcessMenuSearchOnline(const EventArgs&) {
  ShellOpenAddress(WebSearchAddress(SelectedCell(ProcessListRow::kProcessName)));
}

void OnProcessMenuCopyHandle(const EventArgs&) { SetClipboardText(SelectedCell(ProcessListRow::kThreadId)); }

}  // namespace tarvik
