// The process manager window and its list of the processes that own a top-level window.
#pragma once

#include <windows.h>

#include <cstdint>

#include "system/runtime.h"

namespace tarvik {

// The process whose window the enumeration in progress looks for.
extern std::int32_t SoughtProcessId;
// How often a fill processes the waiting messages, so that the program keeps answering.
extern DWORD ProcessListAnswerIntervalMs;

void FillProcessList();
// When the process of a row started (GetProcessTimes' units), as the fill that made the
// row saw it; 0 for a row the fill did not make.
std::uint64_t ListedCreationTime(int row);
// The root owner of the process's first top-level window in enumeration order, 0 when
// the process has none.
HWND FindProcessRootWindow(std::int32_t processId);
BOOL CALLBACK MatchProcessRootWindow(HWND window, LPARAM resultAddress);
// The thread count of the first process whose ID is the text's leading number or, when
// that is 0, whose executable name equals the text (ASCII letters in any case).
std::int32_t ThreadCountOfProcess(const Text& processIdOrName);

void OnProcessManagerLabelPressed(const EventArgs&);
void OnProcessManagerIconPressed(const EventArgs&);
void OnProcessManagerWindowCreated(const EventArgs&);
void OnProcessManagerWindowResized(const EventArgs&);
void OnProcessListRightClicked(const EventArgs&);
void OnProcessMenuRefresh(const EventArgs&);

}  // namespace tarvik
