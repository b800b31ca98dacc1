// Facts about a single window of any process, and the two window enumerations the
// inspector works with: every top-level window, and every descendant of a window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "common/text.h"
#include "inspector/globals.h"
#include "system/window_facts.h"

namespace tarvik {

// IsWindowVisible as it stands: 1 visible, 0 not.
std::int32_t IsWindowShown(HWND window);
bool IsWindowHandleValid(HWND window);
// GetWindowTextA: for a window of another process this reads the text the system keeps
// and sends no message, so it cannot wait on the window's thread.
Text TitleOfWindow(HWND window);
// At most 49 bytes of the class name.
Text ClassNameOfWindow(HWND window);
// The parent, or the owner of an owned pop-up; 0 when there is none.
HWND ParentOfWindow(HWND window);
// The end of the window's chain of parents and owners; 0 when the handle is no window.
HWND RootOwnerOfWindow(HWND window);

// Replaces records with one record per top-level window, in the system's order, and
// returns their number.
std::int32_t EnumTopLevelWindows(std::vector<WindowRecord>& records);
BOOL CALLBACK CollectWindowRecord(HWND window, LPARAM unused);

// Every descendant of parent, in the system's order, optionally only those whose class
// name equals the filter (ASCII letters without regard to case). A filter of nothing but
// ASCII and full-width spaces is no filter. When the system reports a failed
// enumeration, handles is left as it was. Returns the number of handles in handles.
std::int32_t EnumChildWindowsFiltered(HWND parent, std::vector<std::int32_t>& handles,
                                      const Optional<Text>& classFilter = {});
// The application value is the address of the (normalised) filter text.
BOOL CALLBACK CollectChildWindow(HWND window, LPARAM filter);

// The filter as the enumeration uses it: empty when it holds only ASCII spaces and
// full-width spaces (GBK A1 A1), else unchanged.
Text NormalizeClassFilter(const Text& filter);

}  // namespace tarvik
