// The window inspector's program-wide state. Everything here lives for the whole run,
// is touched only on the user-interface thread, is reset by InitializeGlobals and
// released by FreeGlobals.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "common/text.h"

namespace tarvik {

// One top-level window as the top-level enumeration collects it.
struct WindowRecord {
  std::int32_t handle = 0;
  std::int32_t processId = 0;
  std::int32_t threadId = 0;
  Text title;
  Text className;
};

// The inspected window's facts, replaced by every refresh.
extern Text InspectedProcessPath;
extern ByteSet WindowSnapshotBmp;
extern RECT WindowRectBuffer;
extern Text InspectedWindowSize;
extern Text InspectedWindowClass;
extern Text InspectedWindowTitle;
extern Text InspectedProcessName;
extern Text InspectedProcessIdText;

// Working stores of the window enumerations.
extern std::vector<WindowRecord> TopLevelWindowRecords;
extern std::vector<std::int32_t> ChildWindowHandles;

}  // namespace tarvik
