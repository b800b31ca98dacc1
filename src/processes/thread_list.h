// The modal list of the threads of the process selected in the process manager. Each
// row holds a handle to its thread that the listing opened; the handles are closed when
// their rows go (the next fill, or the window's closing).
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "system/runtime.h"

namespace tarvik {

void FillThreadList();
// Appends the IDs of the process's threads in snapshot order; returns their number.
int ThreadIdsOfProcess(std::int32_t processId, std::vector<std::int32_t>& ids);
// 1 while the thread has not ended (suspended or not), 0 once it has, -1 when the
// handle cannot be waited on.
int IsThreadRunning(HANDLE thread);
// The previous suspend count, or -1. The program's own user-interface thread is never
// suspended: nothing would be left to resume it.
int SuspendThreadByHandle(HANDLE thread);
int ResumeThreadByHandle(HANDLE thread);
// TerminateThread with exit code -1; the program's own user-interface thread is refused
// as the suspend refuses it.
void ForceTerminateThread(HANDLE thread);
// Closes the handles of the current listing.
void ReleaseThreadListHandles();

void OnProcessMenuShowThreads(const EventArgs&);
void OnThreadListWindowCreated(const EventArgs&);
void OnThreadListWindowResized(const EventArgs&);
void OnThreadListRightClicked(const EventArgs&);
void OnThreadMenuSuspendThread(const EventArgs&);
void OnThreadMenuResumeThread(const EventArgs&);
void OnThreadMenuTerminateThread(const EventArgs&);

}  // namespace tarvik
