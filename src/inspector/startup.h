// Program start-up and shutdown.
#pragma once

#include <cstdint>

#include "system/runtime.h"

namespace tarvik {

// The whole program: ProgramEntry, then the runtime's shutdown. Returns the exit code.
// The handlers are the program's whole table, which the program's entry hands in.
int RunProgram(const HandlerBinding* handlers, int count);

std::int32_t ProgramEntry(const HandlerBinding* handlers, int count);
void InitializeGlobals();
void FreeGlobals();
std::int32_t StartupRoutine();
void StartupNoOp();

void OnMainWindowCreated(const EventArgs&);

}  // namespace tarvik
