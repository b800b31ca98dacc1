// Naming the window to inspect by its process: the first process of a typed executable
// name, then the first visible top-level window of that process in Z order.
#pragma once

#include <windows.h>

#include <cstdint>

#include "common/text.h"
#include "system/runtime.h"

namespace tarvik {

// How long a search for a process's visible window goes on when the caller names no
// time-out.
constexpr std::int32_t kDefaultWindowSearchTimeoutMs = 31536000;
// The pause between two walks through the window list while a process shows no window
// yet, messages processed meanwhile.
constexpr DWORD kWindowSearchRoundMs = 100;

void OnProcessNameEditChanged(const EventArgs&);

// -1 when no process has the name, 0 when its process showed no visible top-level window
// in time (or the search was given up), else that window's handle.
std::int32_t FindWindowByProcessName(const Text& name);

// The ID of the first process in the system's list whose executable name equals name;
// ASCII letters without regard to case unless caseSensitive is true. 0 when none.
std::int32_t FindProcessIdByName(const Text& name, Optional<bool> caseSensitive = {});

// Walks the top-level windows in Z order, again and again, until a visible window of the
// process is accepted: its title contains titlePart, or its class name contains
// classPart, or either part was omitted. 0 when the time-out passes first (31,536,000 ms
// when omitted or -1), and also when the search is given up: the main window closed,
// the program is ending, or a newer process-name lookup started.
std::int32_t FindVisibleTopWindowOfProcess(std::int32_t processId, Optional<Text> titlePart = {},
                                           Optional<Text> classPart = {}, Optional<std::int32_t> timeoutMs = {});

// Gives up the search under way, if any.
void StartNewProcessLookup();

}  // namespace tarvik
