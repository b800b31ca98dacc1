#include "processes/process_list.h"

#include <map>
#include <unordered_map>
#include <vector>

#include "processes/process_records.h"
#include "processes/process_windows.h"
#include "system/toolhelp.h"
#include "system/window_facts.h"

namespace tarvik {

std::int32_t SoughtProcessId = 0;
DWORD ProcessListAnswerIntervalMs = 50;

namespace {

// smss.exe cannot be listed by other processes; its file is always here.
constexpr const char* kSessionManagerName = "smss.exe";
constexpr const char* kSessionManagerPath = "C:\\WINDOWS\\system32\\smss.exe";

// When each row's process started, by row, as the fill saw it.
std::vector<std::uint64_t> g_rowCreationTimes;
// Counts the fills, so that a fill that processes messages notices another one begun
// meanwhile.
std::uint32_t g_fillGeneration = 0;

// The text the system keeps for the window, cut to 254 bytes.
Text WindowTextOf(HWND window) {
  Text buffer(255, ' ');
  GetWindowTextA(window, &buffer[0], 255);
  return Text(buffer.c_str());
}

// The leading decimal integer of a text: the text is cut after its digits, so that a
// point or an exponent after them ("56.8e1.exe") does not count.
std::int32_t LeadingInteger(const Text& text) {
  const Text narrow = NarrowNumberForms(text);
  std::size_t i = 0;
  while (i < narrow.size() && (narrow[i] == ' ' || (narrow[i] >= '\t' && narrow[i] <= '\r'))) ++i;
  if (i < narrow.size() && (narrow[i] == '+' || narrow[i] == '-')) ++i;
  while (i < narrow.size() && narrow[i] >= '0' && narrow[i] <= '9') ++i;
  return TextToInt(narrow.substr(0, i));
}

// The first top-level window of every process, in the system's enumeration (Z) order.
using FirstWindows = std::unordered_map<DWORD, HWND>;

BOOL CALLBACK CollectFirstWindow(HWND window, LPARAM windowsAddress) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  // emplace keeps the window already there: the process's first.
  if (owner != 0) reinterpret_cast<FirstWindows*>(windowsAddress)->emplace(owner, window);
  return TRUE;
}

// The process's window as FindProcessRootWindow gives it, from one enumeration made for
// the whole fill instead of one per process.
HWND RootWindowOf(const FirstWindows& windows, std::int32_t processId) {
  const auto it = windows.find(static_cast<DWORD>(processId));
  return it == windows.end() ? nullptr : GetAncestor(it->second, GA_ROOTOWNER);
}

// The three version texts the list shows, read once per file in a fill: many processes
// run the same file.
struct VersionTexts {
  Text company;
  Text description;
  Text product;
};

class VersionTextsOfFiles {
 public:
  const VersionTexts& Of(const Text& path) {
    const auto known = files_.find(path);
    if (known != files_.end()) return known->second;
    ReadFileVersionInfo(path, version_);
    return files_[path] = VersionTexts{version_[FileVersionInfo::kCompanyName],
                                       version_[FileVersionInfo::kFileDescription],
                                       version_[FileVersionInfo::kProductName]};
  }

 private:
  FileVersionInfo version_;
  std::map<Text, VersionTexts> files_;
};

// Processes the waiting messages every ProcessListAnswerIntervalMs, so that the program
// answers while it fills. Handlers run meanwhile: the window may close, or a refresh may
// fill the list anew; the fill then stops where it is.
class Answering {
 public:
  explicit Answering(std::uint32_t fill) : fill_(fill), last_(GetTickCount()) {}
  // False when the fill is to stop.
  bool Answer() {
    if (GetTickCount() - last_ < ProcessListAnswerIntervalMs) return true;
    DoEvents();
    last_ = GetTickCount();
    return fill_ == g_fillGeneration && IsWindowOpen(WindowId::ProcessManager);
  }

 private:
  std::uint32_t fill_;
  DWORD last_;
};

void AppendProcessRow(ProcessRecord& r, HWND window, VersionTextsOfFiles& versions) {
  using namespace ProcessListRow;
  const Ctl& list = procwin::ProcessList;
  const int row = ListViewAppendNumberedRow(list);
  ListViewSetItemText(list, row, kProcessName, r.ProcessName);
  ListViewSetItemText(list, row, kProcessId, ToText(r.ProcessId));
  ListViewSetItemText(list, row, kParentProcessId, ToText(r.ParentProcessId));
  ListViewSetItemText(list, row, kWindowHandle, ToText(FromHwnd(window)));
  ListViewSetItemText(list, row, kWindowTitle, WindowTextOf(window));
  ListViewSetItemText(list, row, kClassName, GetWindowClassName(window));
  ListViewSetItemText(list, row, kThreadId, ToText(ThreadIdOfWindow(window)));
  ListViewSetItemText(list, row, kThreadCount, ToText(r.ThreadCount));
  const bool sessionManager = r.ProcessName == kSessionManagerName;
  // The image path is read only for the processes listed.
  if (!sessionManager) r.ImagePath = ImagePathOfProcess(r.ProcessId);
  const Text path = sessionManager ? Text(kSessionManagerPath) : r.ImagePath;
  ListViewSetItemText(list, row, kProcessPath, ToUpperCase(path));
  const VersionTexts& version = versions.Of(path);
  ListViewSetItemText(list, row, kCompanyName, version.company);
  ListViewSetItemText(list, row, kFileDescription, version.description);
  ListViewSetItemText(list, row, kProductName, version.product);
}

}  // namespace

std::int32_t SelectedProcessId() {
  const int row = ListViewSelectedIndex(procwin::ProcessList);
  return TextToInt(ListViewGetItemText(procwin::ProcessList, row, ProcessListRow::kProcessId));
}

std::uint64_t ListedCreationTime(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= g_rowCreationTimes.size()) return 0;
  return g_rowCreationTimes[static_cast<std::size_t>(row)];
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
  const std::int32_t id = LeadingInteger(processIdOrName);
  const Text name = id == 0 ? ToLowerCase(processIdOrName) : Text();
  std::int32_t count = 0;
  ForEachToolhelpEntry<PROCESSENTRY32>(TH32CS_SNAPPROCESS, 0, [&](const PROCESSENTRY32& e) {
    const bool matches = id != 0 ? static_cast<std::int32_t>(e.th32ProcessID) == id
                                 : name == ToLowerCase(ToolhelpText(e.szExeFile));
    if (matches) count = static_cast<std::int32_t>(e.cntThreads);
    return !matches;
  });
  return count;
}

// One query of the system's processes and one window enumeration serve the whole fill;
// the thread count comes with the process's entry.
void FillProcessList() {
  const Ctl& list = procwin::ProcessList;
  const std::uint32_t fill = ++g_fillGeneration;
  ListRedrawOff quiet(list);
  ListViewDeleteAllItems(list);
  g_rowCreationTimes.clear();
  std::vector<ProcessEntry> entries;
  QueryProcessEntries(entries);
  FirstWindows windows;
  EnumWindows(CollectFirstWindow, reinterpret_cast<LPARAM>(&windows));
  VersionTextsOfFiles versions;
  Answering answering(fill);
  for (ProcessEntry& e : entries) {
    HWND window = RootWindowOf(windows, e.record.ProcessId);
    if (window == nullptr) continue;
    AppendProcessRow(e.record, window, versions);
    g_rowCreationTimes.push_back(e.creationTime);
    if (!answering.Answer()) return;
  }
}

void OnProcessManagerLabelPressed(const EventArgs&) { LoadWindow(WindowId::ProcessManager, {}, false); }

void OnProcessManagerIconPressed(const EventArgs& args) { OnProcessManagerLabelPressed(args); }

void OnProcessManagerWindowCreated(const EventArgs&) { FillProcessList(); }

void OnProcessManagerWindowResized(const EventArgs&) { FitControlToWindow(procwin::ProcessList); }

void OnProcessListRightClicked(const EventArgs&) { PopupMenu(WindowId::ProcessManager, "进程菜单"); }

void OnProcessMenuRefresh(const EventArgs&) { FillProcessList(); }

}  // namespace tarvik
