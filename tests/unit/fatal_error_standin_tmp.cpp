// Stands in for the runtime's fatal error until the runtime provides it; remove this
// file then (the linker reports the two definitions).
#include <cstdio>
#include <cstdlib>

#include "system/runtime.h"

namespace tarvik {

void FatalRuntimeError(int code, const Text& message) {
  std::fprintf(stderr, "fatal runtime error %d: %s\n", code, message.c_str());
  std::exit(-1);
}

}  // namespace tarvik
