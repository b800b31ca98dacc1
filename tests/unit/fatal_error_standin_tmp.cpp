// Stands in for the runtime's fatal error until the runtime provides it.
#include <cstdio>
#include <cstdlib>

#include "system/runtime.h"

namespace tarvik {

[[gnu::weak]] void FatalRuntimeError(int code, const Text& message) {
  std::fprintf(stderr, "fatal runtime error %d: %s\n", code, message.c_str());
  std::abort();
}

}  // namespace tarvik
