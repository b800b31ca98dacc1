// The names under which the window descriptions bind their events to the handlers.
#include "inspector/startup.h"
#include "inspector/window_list.h"

namespace tarvik {

const HandlerBinding* ProgramHandlers(int& count) {
  static const HandlerBinding bindings[] = {
      {"OnMainWindowCreated", OnMainWindowCreated},
      {"OnHandleEditChanged", OnHandleEditChanged},
      {"OnHandleHintPressed", OnHandleHintPressed},
      {"OnProcessNameHintPressed", OnProcessNameHintPressed},
  };
  count = static_cast<int>(sizeof bindings / sizeof bindings[0]);
  return bindings;
}

}  // namespace tarvik
