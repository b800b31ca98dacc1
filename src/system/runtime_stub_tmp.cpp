// Temporary: filled in as the runtime lands.
#include "system/runtime.h"
