// Program start-up and shutdown.
#pragma once

#include <cstdint>

#include "system/runtime.h"

namespace tarvik {

// The whole program: ProgramEntry, then the runtime's shutdown. Returns the exit code.
int RunProgram();

std::int32_t ProgramEntry();
void InitializeGlobals();
void FreeGlobals();
std::int32_t StartupRoutine();
void StartupNoOp();

void OnMainWindowCreated(const EventArgs&);

// Every handler of the program, by the names the window descriptions bind.
const HandlerBinding* ProgramHandlers(int& count);

}  // namespace tarvik
