// Program start-up and the window inspector's program-wide state.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "common/text.h"

namespace tarvik {

struct WindowRecord;

// Entry of the whole program: start-up, message loop, shutdown. Returns the exit code.
int RunProgram();

std::int32_t ProgramEntry();
void InitializeGlobals();
void FreeGlobals();
std::int32_t StartupRoutine();
void StartupNoOp();

}  // namespace tarvik
