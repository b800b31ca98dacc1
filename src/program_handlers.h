// Every handler of the program, by the names the window descriptions bind. The table
// stands beside the program's entry: it is the one place that knows all three parts.
#pragma once

#include "system/runtime.h"

namespace tarvik {

const HandlerBinding* ProgramHandlers(int& count);

}  // namespace tarvik
