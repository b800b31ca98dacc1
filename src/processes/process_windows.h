// The controls of the process manager and of its two modal lists, by their stored names,
// and the columns of the three lists.
#pragma once

#include "system/runtime.h"

namespace tarvik {
namespace procwin {
constexpr Ctl ProcessList{WindowId::ProcessManager, "进程列表"};
constexpr Ctl ModuleList{WindowId::ModuleList, "模块列表框"};
constexpr Ctl ThreadList{WindowId::ThreadList, "线程列表框"};
}  // namespace procwin

namespace ProcessListRow {
constexpr int kNumber = 0;
constexpr int kProcessName = 1;
constexpr int kProductName = 2;  // of the image file's version information
constexpr int kProcessId = 3;
constexpr int kParentProcessId = 4;
constexpr int kThreadId = 5;  // the thread that made the window
constexpr int kThreadCount = 6;
constexpr int kWindowHandle = 7;  // the root owner of the process's first top-level window
constexpr int kWindowTitle = 8;
constexpr int kClassName = 9;
constexpr int kFileDescription = 10;
constexpr int kProcessPath = 11;
constexpr int kCompanyName = 12;
constexpr int kColumnCount = 13;
}  // namespace ProcessListRow

namespace ModuleListRow {
constexpr int kNumber = 0;
constexpr int kName = 1;
constexpr int kBase = 2;  // the module handle
constexpr int kSize = 3;
constexpr int kFileDescription = 4;
constexpr int kPath = 5;
constexpr int kCompanyName = 6;
constexpr int kColumnCount = 7;
}  // namespace ModuleListRow

namespace ThreadListRow {
constexpr int kNumber = 0;
constexpr int kThreadId = 1;
constexpr int kHandle = 2;  // opened by the listing, kept while the row is shown
constexpr int kState = 3;
constexpr int kColumnCount = 4;
}  // namespace ThreadListRow

// The process ID of the process list's selected row; 0 with no row selected.
std::int32_t SelectedProcessId();

}  // namespace tarvik
