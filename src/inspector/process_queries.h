// The process facts shown beside a window: the executable name of its process and the
// image path of that process, read from Toolhelp snapshots or the process status API.
#pragma once

#include <windows.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "common/text.h"

namespace tarvik {

// The executable name of the window's process when the window is a top-level window,
// else empty.
Text ProcessNameOfWindow(HWND window);
// Walks every process entry of one snapshot; each array that is given is replaced by the
// entries' executable names or IDs, element i of both from the same entry. Returns the
// number of entries walked.
std::int32_t EnumProcessList(std::vector<Text>* names, std::vector<std::int32_t>* processIds);
// Empty when no process has that ID.
Text ProcessNameById(std::int32_t processId);
// The image path of the process's first module from a module snapshot; the system
// directory for process 4; empty when the process cannot be listed.
Text ProcessPathById(std::int32_t processId);
// The system directory, ending with "\".
Text SystemDirectoryWithSlash();
// The file name of the first module of the window's process, with every "\??\" removed;
// empty when the process cannot be opened. Processes pending messages whenever the
// window belongs to a process.
Text ProcessPathOfWindow(HWND window);

// The process facts of many windows asked in one go (the process columns of the window
// list): one process snapshot and one list of the top-level windows, taken when made,
// and each process's image path read once.
class WindowProcessFacts {
 public:
  WindowProcessFacts();
  // ProcessNameOfWindow as of when the facts were taken; processId is the window's.
  Text NameOfWindow(HWND window, DWORD processId) const;
  // ProcessPathOfWindow of a window of that process, without processing messages.
  const Text& PathOfProcess(DWORD processId);

 private:
  std::vector<HWND> topLevel_;  // sorted
  std::unordered_map<DWORD, Text> names_;
  std::unordered_map<DWORD, Text> paths_;
};

// The rewrite of a module snapshot's path: a leading "\SystemRoot" (exact case) becomes
// systemRoot, else a leading "\??\" goes.
Text RewriteSnapshotModulePath(const Text& path, const Text& systemRoot);
// Every "\??\" removed, wherever it stands; a leading "\SystemRoot" stays.
Text RemoveDevicePrefixes(const Text& path);

}  // namespace tarvik
