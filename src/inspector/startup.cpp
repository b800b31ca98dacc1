#include "inspector/startup.h"

namespace tarvik {

int RunProgram() { return ProgramEntry(); }
std::int32_t ProgramEntry() { return 0; }
void InitializeGlobals() {}
void FreeGlobals() {}
std::int32_t StartupRoutine() { StartupNoOp(); return 0; }
void StartupNoOp() {}

}  // namespace tarvik
