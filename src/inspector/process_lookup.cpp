#include "inspector/process_lookup.h"

#include <tlhelp32.h>


#include "inspector/main_window.h"
#include "inspector/window_queries.h"
#include "system/handles.h"
#include "system/toolhelp.h"

namespace tarvik {

namespace {

static_assert(sizeof(PROCESSENTRY32) == 296, "the ANSI process entry at its full size");

std::uint32_t g_lookupGeneration = 0;

bool QuitPending() {
  MSG msg;
  return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
}

// A search that nobody waits for any more must not keep the program busy for hours.
bool SearchGivenUp(std::uint32_t generation) {
  return generation != g_lookupGeneration || !IsWindowOpen(WindowId::Main);
}

}  // namespace

void StartNewProcessLookup() { ++g_lookupGeneration; }

void OnProcessNameEditChanged(const EventArgs&) {
  StartNewProcessLookup();
  const std::uint32_t mine = g_lookupGeneration;
  SetControlText(mainwin::HandleEdit, Text());
  if (SearchGivenUp(mine)) return;
  const Text name = GetControlText(mainwin::ProcessNameEdit);
  const std::int32_t result = FindWindowByProcessName(name);
  // A newer lookup writes its own result, and a closed window has no box to write to.
  if (SearchGivenUp(mine)) return;
  SetControlText(mainwin::HandleEdit, ToText(result));
}

std::int32_t FindWindowByProcessName(const Text& name) {
  const std::int32_t processId = FindProcessIdByName(name);
  if (processId == 0) return -1;
  return FindVisibleTopWindowOfProcess(processId);
}

std::int32_t FindProcessIdByName(const Text& name, Optional<bool> caseSensitive) {
  const bool exact = caseSensitive.value_or(false);
  const Text sought = exact ? name : ToLowerCase(name);
  std::int32_t found = 0;
  ForEachToolhelpEntry<PROCESSENTRY32>(TH32CS_SNAPPROCESS, 0, [&](const PROCESSENTRY32& entry) {
    const Text exe = ToolhelpText(entry.szExeFile);
    if ((exact ? exe : ToLowerCase(exe)) != sought) return true;
    found = static_cast<std::int32_t>(entry.th32ProcessID);
    return false;
  });
  return found;
}

std::int32_t FindVisibleTopWindowOfProcess(std::int32_t processId, Optional<Text> titlePart, Optional<Text> classPart,
                                           Optional<std::int32_t> timeoutMs) {
  const DWORD start = GetTickCount();
  const std::int32_t limit = (timeoutMs && *timeoutMs != -1) ? *timeoutMs : kDefaultWindowSearchTimeoutMs;
  const std::uint32_t generation = g_lookupGeneration;
  // Unsigned, so the difference stays right when the tick count wraps.
  const auto timedOut = [&] { return static_cast<std::int64_t>(GetTickCount() - start) >= limit; };
  const bool acceptAny = !titlePart || !classPart;
  HWND previous = nullptr;
  for (;;) {
    if (timedOut() || SearchGivenUp(generation)) return 0;
    HWND h = FindWindowExA(nullptr, previous, nullptr, nullptr);
    previous = h;
    if (IsWindow(h) == 1 && IsWindowVisible(h) && ProcessIdOfWindow(h) == processId) {
      const Text title = TitleOfWindow(h);
      const Text className = ClassNameOfWindow(h);
      if ((titlePart && FindText(title, *titlePart, {}, false) != -1) ||
          (classPart && FindText(className, *classPart, {}, false) != -1) || acceptAny)
        return FromHwnd(h);
    }
    DoEvents();
    if (h != nullptr) continue;
    // The whole Z order was walked in vain: wait for the next round without keeping a
    // core busy, but handle every message that comes meanwhile.
    const DWORD roundStart = GetTickCount();
    for (;;) {
      if (timedOut() || SearchGivenUp(generation) || QuitPending()) return 0;
      const DWORD waited = GetTickCount() - roundStart;
      if (waited >= kWindowSearchRoundMs) break;
      DWORD pause = kWindowSearchRoundMs - waited;
      const std::int64_t left = static_cast<std::int64_t>(limit) - static_cast<std::int64_t>(GetTickCount() - start);
      if (left < static_cast<std::int64_t>(pause)) pause = left > 0 ? static_cast<DWORD>(left) : 0;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, pause, QS_ALLINPUT);
      DoEvents();
    }
  }
}

}  // namespace tarvik
