/* A library of the fixture's own, loaded by the process scenarios so that the module
   list has a module with a known version resource. */
#include <windows.h>

__declspec(dllexport) int FixtureModuleAnswer(void) { return 42; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reason;
  (void)reserved;
  return TRUE;
}
