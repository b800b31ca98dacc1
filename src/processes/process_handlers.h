// The process manager's handlers, by the names the window descriptions bind.
#pragma once

#include "system/runtime.h"

namespace tarvik {

const HandlerBinding* ProcessHandlers(int& count);

}  // namespace tarvik
