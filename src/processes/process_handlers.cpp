/*
 * Joins the handlers of the process, module and thread lists into one table that pairs each
 * function with its name. The caller receives the first row and the number of rows, and needs
 * both, since no end marker closes the table. A handler can be reached by name through this table
 * only if it has a row here.
 */
#include "processes/process_handlers.h"

#include "processes/module_list.h"
#include "processes/process_actions.h"
#include "processes/process_list.h"
#include "processes/thread_list.h"

namespace tarvik {

const HandlerBinding* ProcessHandlers(int& count) {
  // Static storage keeps the table alive after the return, so callers may hold the pointer and
  // must not free it. The names are plain strings that the compiler does not compare with the
  // functions, so renaming a handler means changing its string and the window description
  // together.
  static const HandlerBinding bindings[] = {
      {"OnProcessManagerLabelPressed", OnProcessManagerLabelPressed},
      {"OnProcessManagerIconPressed", OnProcessManagerIconPressed},
      {"OnProcessManagerWindowCreated", OnProcessManagerWindowCreated},
      {"OnProcessManagerWindowResized", OnProcessManagerWindowResized},
      {"OnProcessListRightClicked", OnProcessListRightClicked},
      {"OnProcessMenuRefresh", OnProcessMenuRefresh},
      {"OnProcessMenuEndProcess", OnProcessMenuEndProcess},
      {"OnProcessMenuPauseProcess", OnProcessMenuPauseProcess},
      {"OnProcessMenuResumeProcess", OnProcessMenuResumeProcess},
      {"OnProcessMenuLocateFile", OnProcessMenuLocateFile},
      {"OnProcessMenuSearchOnline", OnProcessMenuSearchOnline},
      {"OnProcessMenuShowModules", OnProcessMenuShowModules},
      {"OnProcessMenuShowThreads", OnProcessMenuShowThreads},
      {"OnProcessMenuCopyHandle", OnProcessMenuCopyHandle},
      {"OnModuleListWindowCreated", OnModuleListWindowCreated},
      {"OnModuleListWindowResized", OnModuleListWindowResized},
      {"OnModuleListRightClicked", OnModuleListRightClicked},
      {"OnModuleMenuCopyBase", OnModuleMenuCopyBase},
      {"OnModuleMenuLocateModule", OnModuleMenuLocateModule},
      {"OnThreadListWindowCreated", OnThreadListWindowCreated},
      {"OnThreadListWindowResized", OnThreadListWindowResized},
      {"OnThreadListRightClicked", OnThreadListRightClicked},
      {"OnThreadMenuSuspendThread", OnThreadMenuSuspendThread},
      {"OnThreadMenuResumeThread", OnThreadMenuResumeThread},
      {"OnThreadMenuTerminateThread", OnThreadMenuTerminateThread},
  };
  // Dividing the sizes counts the rows, now 25, so an added row is included without further
  // change.
  count = static_cast<int>(sizeof bindings / sizeof bindings[0]);
  return bindings;
}

}  // namespace tarvik
