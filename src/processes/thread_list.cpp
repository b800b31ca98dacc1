/*
 * Fills the thread list from a thread snapshot and runs the suspend, resume and terminate commands
 * on its selected row. A command reaches its thread through the handle number written in the row,
 * parsed back from the text, while the objects that own the handles sit in one static vector. Rows
 * and handles therefore have to go together, and a fill clears both before it opens new ones.
 * Suspend and resume then rewrite just the state cell, whereas terminate fills the whole list
 * again.
 */
#include "processes/thread_list.h"

#include "processes/process_windows.h"
#include "system/access_rights.h"
#include "system/handles.h"
#include "system/toolhelp.h"

namespace tarvik {
namespace {

// The handles written into the rows of the thread list.
std::vector<UniqueHandle>& ListedHandles() {
  static std::vector<UniqueHandle> handles;
  return handles;
}

// Handles carry at most 32 significant bits, even in a 64-bit process, so the int shown in the row
// is enough to rebuild one; going through INT_PTR widens it with its sign.
HANDLE SelectedThreadHandle() {
  const int row = ListViewSelectedIndex(procwin::ThreadList);
  const std::int32_t value = TextToInt(ListViewGetItemText(procwin::ThreadList, row, ThreadListRow::kHandle));
  return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(value));
}

// The thread that runs the handlers: suspended, nothing would be left to resume it;
// ended, the program would stop at once without its exit routines.
bool IsUserInterfaceThread(HANDLE thread) { return thread != nullptr && GetThreadId(thread) == GetCurrentThreadId(); }

// A suspended thread still reads as running here, since the wait behind IsThreadRunning tells only
// ended from not ended.
void RewriteSelectedState() {
  const int row = ListViewSelectedIndex(procwin::ThreadList);
  const HANDLE thread = SelectedThreadHandle();
  const char* state = IsThreadRunning(thread) == 1 ? "线程正在运行" : "线程已失效";
  ListViewSetItemText(procwin::ThreadList, row, ThreadListRow::kState, state);
}

}  // namespace

// Swapping with an empty temporary destroys the owners, and so closes the handles, and also gives
// back the vector's memory.
void ReleaseThreadListHandles() { std::vector<UniqueHandle>().swap(ListedHandles()); }

int ThreadIdsOfProcess(std::int32_t processId, std::vector<std::int32_t>& ids) {
  // A thread snapshot holds every process's threads: the owner picks the process's own.
  std::vector<std::int32_t> found;
  auto collect = [&](const THREADENTRY32& e) {
    if (static_cast<std::int32_t>(e.th32OwnerProcessID) == processId)
      found.push_back(static_cast<std::int32_t>(e.th32ThreadID));
    return true;
  };
  // The IDs are gathered aside and swapped in only when the walk reports success: the former
  // content of ids is then replaced, and otherwise it stays and is what gets counted.
  if (ForEachToolhelpEntry<THREADENTRY32>(TH32CS_SNAPTHREAD, static_cast<DWORD>(processId), collect)) ids.swap(found);
  return static_cast<int>(ids.size());
}

int IsThreadRunning(HANDLE thread) {
  // A zero time-out makes this a poll. A thread object is signalled once its thread ends, giving
  // WAIT_OBJECT_0, which is 0. Callers compare with 1 because -1 would also count as true.
  const DWORD r = WaitForSingleObject(thread, 0);
  if (r == WAIT_TIMEOUT) return 1;
  if (r == WAIT_FAILED) return -1;
  return static_cast<int>(r);
}

int SuspendThreadByHandle(HANDLE thread) {
  if (IsUserInterfaceThread(thread)) return -1;
  // SuspendThread reports failure as 0xFFFFFFFF, which becomes -1 here, the same value as the
  // refusal above.
  return static_cast<int>(SuspendThread(thread));
}

int ResumeThreadByHandle(HANDLE thread) { return static_cast<int>(ResumeThread(thread)); }

void ForceTerminateThread(HANDLE thread) {
  if (IsUserInterfaceThread(thread)) return;
  TerminateThread(thread, 0xFFFFFFFF);
}

void FillThreadList() {
  const Ctl& list = procwin::ThreadList;
  // Rows go before their handles are closed, so no row is left showing the number of a closed
  // handle.
  ListViewDeleteAllItems(list);
  ReleaseThreadListHandles();
  std::vector<std::int32_t> ids;
  ThreadIdsOfProcess(SelectedProcessId(), ids);
  for (const std::int32_t id : ids) {
    using namespace ThreadListRow;
    const int row = ListViewAppendNumberedRow(list);
    ListViewSetItemText(list, row, kThreadId, ToText(id));
    HANDLE thread = OpenThread(kThreadAllAccess, FALSE, static_cast<DWORD>(id));
    // The vector takes ownership, and the raw value stays usable for the two cells below. A thread
    // that cannot be opened keeps its row, with handle 0 and the ended state, because waiting on a
    // null handle fails.
    if (thread) ListedHandles().emplace_back(thread);
    ListViewSetItemText(list, row, kHandle, ToText(static_cast<int>(reinterpret_cast<INT_PTR>(thread))));
    ListViewSetItemText(list, row, kState, IsThreadRunning(thread) == 1 ? "运行中" : "已失效");
  }
}

void OnProcessMenuShowThreads(const EventArgs&) {
  LoadWindow(WindowId::ThreadList, {}, true);
  // The handles are released only if the window is gone when the call returns; while it is open,
  // its rows still refer to them.
  if (!IsWindowOpen(WindowId::ThreadList)) ReleaseThreadListHandles();
}

void OnThreadListWindowCreated(const EventArgs&) { FillThreadList(); }

void OnThreadListWindowResized(const EventArgs&) { FitControlToWindow(procwin::ThreadList); }

void OnThreadListRightClicked(const EventArgs&) { PopupMenu(WindowId::ThreadList, "线程菜单"); }

void OnThreadMenuSuspendThread(const EventArgs&) {
  SuspendThreadByHandle(SelectedThreadHandle());
  RewriteSelectedState();
}

void OnThreadMenuResumeThread(const EventArgs&) {
  ResumeThreadByHandle(SelectedThreadHandle());
  RewriteSelectedState();
}

void OnThreadMenuTerminateThread(const EventArgs&) {
  ForceTerminateThread(SelectedThreadHandle());
  FillThreadList();
}

}  // namespace tarvik
