/*
 * Runs the program from its handler table to its exit code: runtime start-up, a reset of the
 * globals, the main window, then the message loop until it returns. The inspected-window state
 * that other handlers share is defined here, and an exit routine registered before the window
 * loads releases it once the loop has ended.
 */
#include "inspector/startup.h"

#include "inspector/globals.h"
#include "inspector/main_window.h"

namespace tarvik {

Text InspectedProcessPath;
ByteSet WindowSnapshotBmp;
RECT WindowRectBuffer{};
Text InspectedWindowSize;
Text InspectedWindowClass;
Text InspectedWindowTitle;
Text InspectedProcessName;
Text InspectedProcessIdText;
std::vector<WindowRecord> TopLevelWindowRecords;
std::vector<std::int32_t> ChildWindowHandles;

namespace {

// Swapping with an empty temporary hands the old buffer to that temporary, which frees it as the
// statement ends. A vector's clear() would keep its capacity.
template <class T>
void Release(T& value) {
  T().swap(value);
}

}  // namespace

int RunProgram(const HandlerBinding* handlers, int count) {
  // The result is dropped: the exit code is the fixed 0 below.
  ProgramEntry(handlers, count);
  // The runtime's shutdown: the exit routines, once, then exit code 0.
  RunExitRoutines();
  return 0;
}

std::int32_t ProgramEntry(const HandlerBinding* handlers, int count) {
  RuntimeStartup(handlers, count);
  InitializeGlobals();
  RegisterExitRoutine(FreeGlobals);
  StartupRoutine();
  LoadStartupWindow(WindowId::Main);
  RunMessageLoop();
  return 0;
}

void InitializeGlobals() {
  WindowRectBuffer = RECT{0, 0, 0, 0};
  TopLevelWindowRecords.clear();
  ChildWindowHandles.clear();
}

void FreeGlobals() {
  Release(InspectedProcessPath);
  Release(WindowSnapshotBmp);
  WindowRectBuffer = RECT{0, 0, 0, 0};
  Release(InspectedWindowSize);
  Release(InspectedWindowClass);
  Release(InspectedWindowTitle);
  Release(InspectedProcessName);
  Release(InspectedProcessIdText);
  for (WindowRecord& r : TopLevelWindowRecords) {
    Release(r.title);
    Release(r.className);
  }
  Release(TopLevelWindowRecords);
  Release(ChildWindowHandles);
}

std::int32_t StartupRoutine() {
  StartupNoOp();
  return 0;
}

void StartupNoOp() {}

void OnMainWindowCreated(const EventArgs&) {
  SetControlMousePointer(mainwin::Detector, LoadResourceBytes(kDetectorCursorResource));
  FocusControl(mainwin::HandleHint);
}

}  // namespace tarvik
