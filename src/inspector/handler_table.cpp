// The names under which the window descriptions bind their events to the handlers.
#include "inspector/startup.h"

namespace tarvik {

const HandlerBinding* ProgramHandlers(int& count) {
  static const HandlerBinding bindings[] = {
      {"OnMainWindowCreated", OnMainWindowCreated},
  };
  count = static_cast<int>(sizeof bindings / sizeof bindings[0]);
  return bindings;
}

}  // namespace tarvik
