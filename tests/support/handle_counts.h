// How many GDI objects, USER objects and kernel handles this process holds, so that a
// test can show that a routine run many times leaves them where they were. GDI and USER
// come from gui_resources.h (GetGuiResources on Windows, the live objects under Wine).
// A test that relies on these counts should first check that they see an object made
// for the purpose (see the HandleCounts tests).
#pragma once

#include <windows.h>

#include "support/gui_resources.h"

namespace testsupport {

struct HandleCounts {
  long gdi = 0;
  long user = 0;
  long kernel = 0;
};

namespace detail {

inline long ProbedKernelHandles() {
  long count = 0;
  for (UINT_PTR value = 4; value <= 0x10000; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}

}  // namespace detail

// GDI and USER as gui_resources.h counts them; kernel handles from the system when it
// answers (Wine 8 gives 0), else by probing the handle values.
inline HandleCounts CurrentHandleCounts() {
  HandleCounts counts;
  // USER first: reading icons makes (and deletes) GDI bitmaps.
  counts.user = CountUserObjects();
  counts.gdi = CountGdiObjects();
  DWORD kernel = 0;
  const bool kernelCounted = GetProcessHandleCount(GetCurrentProcess(), &kernel) && kernel > 0;
  counts.kernel = kernelCounted ? static_cast<long>(kernel) : detail::ProbedKernelHandles();
  return counts;
}

}  // namespace testsupport
