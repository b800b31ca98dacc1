// What the process menu does to the process of the selected row.
#pragma once

#include <cstdint>

#include "system/runtime.h"

namespace tarvik {

// The search engine whose result page takes the words in /s?wd=.
extern Text WebSearchHost;

// The two shell calls, replaceable so that tests see the address and the path without
// a browser or a file manager being started.
using OpenAddressCall = void (*)(const Text& address);
using SelectInFolderCall = bool (*)(const Text& path, bool renameMode);
extern OpenAddressCall ShellOpenAddress;    // the shell's "open", shown normally
extern SelectInFolderCall ShellSelectInFolder;  // the file's folder with the file selected

// What an action on the process of a row came to. The system gives a process ID again
// once its process has ended, so the actions act only while the ID still names the
// process that the row was filled with: the one that started at the row's creation time.
enum class ActionOutcome { Done, Failed, ProcessReplaced };

// Ends the process with exit code 0.
ActionOutcome TerminateProcessById(std::int32_t processId, std::uint64_t listedCreationTime);
std::int32_t GetOwnProcessId();
// Suspends (or resumes) every thread of the process at once. The program's own process
// is never suspended: nothing would be left to resume it.
ActionOutcome SuspendOrResumeProcess(std::int32_t processId, std::uint64_t listedCreationTime,
                                     Optional<bool> suspend = {});
bool OpenFolderAndSelectFile(const Text& path, Optional<bool> renameMode = {});
bool PathExists(const Text& path);
// The address the web search opens for a process name.
Text WebSearchAddress(const Text& processName);

void OnProcessMenuEndProcess(const EventArgs&);
void OnProcessMenuPauseProcess(const EventArgs&);
void OnProcessMenuResumeProcess(const EventArgs&);
void OnProcessMenuLocateFile(const EventArgs&);
void OnProcessMenuSearchOnline(const EventArgs&);
void OnProcessMenuCopyHandle(const EventArgs&);

}  // namespace tarvik
