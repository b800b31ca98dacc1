/*
 * Finds the executable name or image path behind a window or process ID. Names, and the path asked
 * for by ID, come from Toolhelp snapshots, whose callbacks return true to go on and false to stop;
 * the path asked for by window comes from opening the process and reading its first module. A name
 * or path that cannot be found comes back as empty text. WindowProcessFacts answers the same
 * questions for many windows, fixing the names when it is made and reading paths on demand.
 */
#include "inspector/process_queries.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>

#include "inspector/window_queries.h"
#include "system/handles.h"
#include "system/runtime.h"
#include "system/toolhelp.h"

namespace tarvik {

namespace {

const char kSystemRootPrefix[] = "\\SystemRoot";  // 11 bytes
const char kDevicePrefix[] = "\\??\\";            // 4 bytes

bool StartsWith(const Text& text, const char* prefix, std::size_t length) {
  return text.size() >= length && text.compare(0, length, prefix, length) == 0;
}

// The file name of the process's first module, every "\??\" removed; empty when the
// process cannot be opened or its modules listed. listed tells whether they were.
Text FirstModulePath(DWORD processId, bool& listed) {
  listed = false;
  UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
  if (!process) return Text();
  HMODULE modules[64] = {};
  DWORD needed = 0;
  // A process with more than 64 modules still succeeds here: the array is filled as far as it
  // goes, and only its first element is used.
  if (!EnumProcessModulesEx(process.get(), modules, sizeof modules, &needed, LIST_MODULES_ALL)) return Text();
  // Set before the name is read, so listed can be true while the returned path is empty.
  listed = true;
  char name[MAX_PATH + 1] = {};
  if (!GetModuleFileNameExA(process.get(), modules[0], name, 256)) return Text();
  return RemoveDevicePrefixes(name);
}

}  // namespace

Text RewriteSnapshotModulePath(const Text& path, const Text& systemRoot) {
  // The separator after the prefix is kept: "\SystemRoot\a.dll" with systemRoot "C:\Windows" gives
  // "C:\Windows\a.dll".
  if (StartsWith(path, kSystemRootPrefix, 11)) return systemRoot + path.substr(11);
  if (StartsWith(path, kDevicePrefix, 4)) return path.substr(4);
  return path;
}

Text RemoveDevicePrefixes(const Text& path) {
  Text out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size();) {
    if (path.compare(i, 4, kDevicePrefix, 4) == 0) {
      i += 4;
    } else {
      out.push_back(path[i++]);
    }
  }
  return out;
}

std::int32_t EnumProcessList(std::vector<Text>* names, std::vector<std::int32_t>* processIds) {
  // Whichever arrays are given are replaced, in the same walk.
  if (names) names->clear();
  if (processIds) processIds->clear();
  std::int32_t count = 0;
  ForEachToolhelpEntry<PROCESSENTRY32>(TH32CS_SNAPALL, 0, [&](const PROCESSENTRY32& entry) {
    if (names) names->push_back(ToolhelpText(entry.szExeFile));
    if (processIds) processIds->push_back(static_cast<std::int32_t>(entry.th32ProcessID));
    ++count;
    return true;
  });
  return count;
}

// Lists all top-level windows and all processes anew on each call; for many windows
// WindowProcessFacts does that work once.
Text ProcessNameOfWindow(HWND window) {
  std::vector<WindowRecord> records;
  std::vector<Text> names;
  std::vector<std::int32_t> processIds;
  EnumTopLevelWindows(records);
  EnumProcessList(&names, &processIds);
  for (const WindowRecord& record : records) {
    // A child window matches no record, so it ends in the empty text below.
    if (record.handle != FromHwnd(window)) continue;
    // The process is asked again: the record may be a moment old.
    DWORD processId = 0;
    GetWindowThreadProcessId(ToHwnd(record.handle), &processId);
    for (std::size_t i = 0; i < processIds.size(); ++i)
      if (processIds[i] == static_cast<std::int32_t>(processId)) return names[i];
  }
  return Text();
}

Text ProcessNameById(std::int32_t processId) {
  Text name;
  ForEachToolhelpEntry<PROCESSENTRY32>(TH32CS_SNAPPROCESS, 0, [&](const PROCESSENTRY32& entry) {
    if (static_cast<std::int32_t>(entry.th32ProcessID) != processId) return true;
    name = ToolhelpText(entry.szExeFile);
    return false;
  });
  return name;
}

Text SystemDirectoryWithSlash() {
  char buffer[255] = {};
  GetSystemDirectoryA(buffer, sizeof buffer);
  buffer[sizeof buffer - 1] = '\0';
  Text directory = buffer;
  // The empty check must come first, as back() needs a character; an empty directory becomes a
  // lone "\".
  if (directory.empty() || directory.back() != '\\') directory += '\\';
  return directory;
}

Text ProcessPathById(std::int32_t processId) {
  if (processId == 4) return SystemDirectoryWithSlash();
  // No first entry (or no snapshot) is an empty path.
  Text path;
  ForEachToolhelpEntry<MODULEENTRY32>(TH32CS_SNAPMODULE, static_cast<DWORD>(processId), [&](const MODULEENTRY32& entry) {
    path = ToolhelpText(entry.szExePath);
    // Stops at the first module, the only one wanted.
    return false;
  });
  return RewriteSnapshotModulePath(path, GetEnvironmentText("SystemRoot"));
}

Text ProcessPathOfWindow(HWND window) {
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  // The ID stays 0 when the window no longer exists; the signed cast also turns away IDs above
  // 2,147,483,647.
  if (static_cast<std::int32_t>(processId) <= 0) return Text();
  bool listed = false;
  const Text path = FirstModulePath(processId, listed);
  if (listed) DoEvents();
  // Other handlers can run here, so callers must expect shared state to have changed when this
  // returns. The path itself was read beforehand.
  DoEvents();
  return path;
}

WindowProcessFacts::WindowProcessFacts() {
  EnumWindows(
      [](HWND window, LPARAM list) WINAPI -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&topLevel_));
  // Ordered by handle value for the binary search in NameOfWindow; the Z order is lost.
  std::sort(topLevel_.begin(), topLevel_.end());
  // The first entry of an ID names it, as in the process list.
  ForEachToolhelpEntry<PROCESSENTRY32>(TH32CS_SNAPPROCESS, 0, [&](const PROCESSENTRY32& entry) {
    names_.emplace(entry.th32ProcessID, ToolhelpText(entry.szExeFile));
    return true;
  });
}

Text WindowProcessFacts::NameOfWindow(HWND window, DWORD processId) const {
  // A window opened after the facts were taken is missing here and gets empty text, just as a
  // child window does.
  if (!std::binary_search(topLevel_.begin(), topLevel_.end(), window)) return Text();
  const auto it = names_.find(processId);
  return it == names_.end() ? Text() : it->second;
}

// An empty result is kept too, so a process that could not be opened is not tried again. The
// reference stays good as long as the object lives, because entries are not erased and a growing
// unordered_map does not move them.
const Text& WindowProcessFacts::PathOfProcess(DWORD processId) {
  auto it = paths_.find(processId);
  if (it == paths_.end()) {
    bool listed = false;
    it = paths_.emplace(processId, static_cast<std::int32_t>(processId) > 0 ? FirstModulePath(processId, listed)
                                                                            : Text()).first;
  }
  return it->second;
}

}  // namespace tarvik
