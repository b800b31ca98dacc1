#include "processes/process_list.h"

#include <tlhelp32.h>

#include <map>
#include <unordered_map>
#include <vector>

#include "inspector/window_queries.h"
#include "processes/process_records.h"
#include "processes/process_windows.h"
#include "system/handles.h"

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

// The ASCII form of the character unit at i (full-width forms and the ideographic
// space as their ASCII characters, 0 for other double-byte characters) and its length.
char AsciiFormAt(const Text& text, std::size_t i, std::size_t& length) {
  const auto c = static_cast<unsigned char>(text[i]);
  length = 1;
  if (!IsLeadByte(c) || i + 1 >= text.size()) return static_cast<char>(c);
  length = 2;
  const auto d = static_cast<unsigned char>(text[i + 1]);
  if (c == 0xA3 && d >= 0xA1 && d <= 0xFE) return static_cast<char>(d - 0x80);
  if (c == 0xA1 && d == 0xA1) return ' ';
  return 0;
}

// The leading decimal integer of a text: the text is cut after its digits, so that a
// point or an exponent after them ("56.8e1.exe") does not count.
std::int32_t LeadingInteger(const Text& text) {
  std::size_t i = 0;
  std::size_t length = 0;
  auto unit = [&] { return i < text.size() ? AsciiFormAt(text, i, length) : '\0'; };
  while (unit() == ' ' || (unit() >= '\t' && unit() <= '\r')) i += length;
  if (unit() == '+' || unit() == '-') i += length;
  while (unit() >= '0' && unit() <= '9') i += length;
  return TextToInt(text.substr(0, i));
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

// The list is not drawn while rows go out and in: a list view that redraws after every
// row spends a quarter of the fill on it. The window may be gone by the end of the fill.
class RedrawOff {
 public:
  explicit RedrawOff(HWND list) : list_(list) { SendMessageA(list_, WM_SETREDRAW, FALSE, 0); }
  ~RedrawOff() {
    if (!IsWindow(list_)) return;
    SendMessageA(list_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list_, nullptr, TRUE);
  }
  RedrawOff(const RedrawOff&) = delete;
  RedrawOff& operator=(const RedrawOff&) = delete;

 private:
  HWND list_;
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
  const Ctl& list = procwin::ProcessList;
  const int row = ListViewInsertItem(list, ToText(ListViewItemCount(list) + 1));
  ListViewSetItemText(list, row, 1, r.ProcessName);
  ListViewSetItemText(list, row, 3, ToText(r.ProcessId));
  ListViewSetItemText(list, row, 4, ToText(r.ParentProcessId));
  ListViewSetItemText(list, row, 7, HandleText(window));
  ListViewSetItemText(list, row, 8, WindowTextOf(window));
  ListViewSetItemText(list, row, 9, GetWindowClassName(window));
  ListViewSetItemText(list, row, 5, ToText(ThreadIdOfWindow(window)));
  ListViewSetItemText(list, row, 6, ToText(r.ThreadCount));
  const bool sessionManager = r.ProcessName == kSessionManagerName;
  // The image path is read only for the processes listed.
  if (!sessionManager) r.ImagePath = ImagePathOfProcess(r.ProcessId);
  const Text path = sessionManager ? Text(kSessionManagerPath) : r.ImagePath;
  ListViewSetItemText(list, row, 11, ToUpperCase(path));
  const VersionTexts& version = versions.Of(path);
  ListViewSetItemText(list, row, 12, version.company);
  ListViewSetItemText(list, row, 10, version.description);
  ListViewSetItemText(list, row, 2, version.product);
}

}  // namespace

std::int32_t SelectedProcessId() {
  const int row = ListViewSelectedIndex(procwin::ProcessList);
  return TextToInt(ListViewGetItemText(procwin::ProcessList, row, 3));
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
  UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return 0;
  const std::int32_t id = LeadingInteger(processIdOrName);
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

// One query of the system's processes and one window enumeration serve the whole fill;
// the thread count comes with the process's entry.
void FillProcessList() {
  const Ctl& list = procwin::ProcessList;
  const std::uint32_t fill = ++g_fillGeneration;
  RedrawOff quiet(ControlHandle(list));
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

void OnProcessManagerWindowResized(const EventArgs&) {
  SetControlWidth(procwin::ProcessList, GetWindowWidth(WindowId::ProcessManager) - 16);
  SetControlHeight(procwin::ProcessList, GetWindowHeight(WindowId::ProcessManager) - 38);
}

void OnProcessListRightClicked(const EventArgs&) { PopupMenu(WindowId::ProcessManager, "进程菜单"); }

void OnProcessMenuRefresh(const EventArgs&) { FillProcessList(); }

}  // namespace tarvik
