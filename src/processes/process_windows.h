// The controls of the process manager and of its two modal lists, by their stored names.
#pragma once

#include "system/runtime.h"

namespace tarvik {
namespace procwin {
constexpr Ctl ProcessList{WindowId::ProcessManager, "进程列表"};
constexpr Ctl ModuleList{WindowId::ModuleList, "模块列表框"};
constexpr Ctl ThreadList{WindowId::ThreadList, "线程列表框"};
}  // namespace procwin

// The process ID in column 3 of the process list's selected row; 0 with no row selected.
std::int32_t SelectedProcessId();

}  // namespace tarvik
