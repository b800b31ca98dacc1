// The names under which the window descriptions bind their events to the handlers.
#include "program_handlers.h"

#include <vector>

#include "inspector/clipboard_copies.h"
#include "inspector/probe.h"
#include "inspector/viewer_windows.h"
#include "inspector/process_lookup.h"
#include "inspector/startup.h"
#include "inspector/title_change.h"
#include "inspector/window_list.h"
#include "inspector/window_operations.h"
#include "processes/process_handlers.h"

namespace tarvik {

const HandlerBinding* ProgramHandlers(int& count) {
  static const HandlerBinding bindings[] = {
      {"OnMainWindowCreated", OnMainWindowCreated},
      {"OnHandleEditChanged", OnHandleEditChanged},
      {"OnHandleHintPressed", OnHandleHintPressed},
      {"OnProcessNameHintPressed", OnProcessNameHintPressed},
      {"OnDetectorPressed", OnDetectorPressed},
      {"OnDetectorTimerTick", OnDetectorTimerTick},
      {"OnDetectorReleased", OnDetectorReleased},
      {"OnHandleMenuTransparency", OnHandleMenuTransparency},
      {"OnTransparencyWindowCreated", OnTransparencyWindowCreated},
      {"OnTransparencySliderChanged", OnTransparencySliderChanged},
      {"OnPreviewPicturePressed", OnPreviewPicturePressed},
      {"OnSnapshotWindowCreated", OnSnapshotWindowCreated},
      {"OnSnapshotWindowResized", OnSnapshotWindowResized},
      {"OnSnapshotPicturePressed", OnSnapshotPicturePressed},
      {"OnProcessNameEditChanged", OnProcessNameEditChanged},
      {"OnWindowListRightClicked", OnWindowListRightClicked},
      {"OnWindowListClicked", OnWindowListClicked},
      {"OnModifyTitleLabelPressed", OnModifyTitleLabelPressed},
      {"OnModifyTitleIconPressed", OnModifyTitleIconPressed},
      {"OnHandleMenuHideWindow", OnHandleMenuHideWindow},
      {"OnHandleMenuShowWindow", OnHandleMenuShowWindow},
      {"OnHandleMenuCloseWindow", OnHandleMenuCloseWindow},
      {"OnHandleMenuMarkWindow", OnHandleMenuMarkWindow},
      {"OnHandleMenuActivateWindow", OnHandleMenuActivateWindow},
      {"OnHandleMenuMinimizeWindow", OnHandleMenuMinimizeWindow},
      {"OnHandleMenuMaximizeWindow", OnHandleMenuMaximizeWindow},
      {"OnHandleMenuRestoreWindow", OnHandleMenuRestoreWindow},
      {"OnHandleMenuFlashWindow", OnHandleMenuFlashWindow},
      {"OnHandleMenuStopFlashing", OnHandleMenuStopFlashing},
      {"OnHandleMenuSetTopmost", OnHandleMenuSetTopmost},
      {"OnHandleMenuCancelTopmost", OnHandleMenuCancelTopmost},
      {"OnHandleMenuLockWindow", OnHandleMenuLockWindow},
      {"OnHandleMenuUnlockWindow", OnHandleMenuUnlockWindow},
      {"OnHandleMenuForceShow", OnHandleMenuForceShow},
      {"OnHandleMenuCancelForceShow", OnHandleMenuCancelForceShow},
      {"OnHandleMenuCopyHandle", OnHandleMenuCopyHandle},
      {"OnHandleMenuCopyClassName", OnHandleMenuCopyClassName},
      {"OnHandleMenuCopyTitle", OnHandleMenuCopyTitle},
      {"OnHandleMenuCopyProcessName", OnHandleMenuCopyProcessName},
      {"OnHandleMenuCopyProcessId", OnHandleMenuCopyProcessId},
      {"OnHandleMenuCopyPath", OnHandleMenuCopyPath},
      {"OnHandleMenuCopySize", OnHandleMenuCopySize},
      {"OnHandleMenuSetFocus", OnHandleMenuSetFocus},
      {"OnHandleMenuRoundCorners", OnHandleMenuRoundCorners},
      {"OnHandleMenuRemoveRoundCorners", OnHandleMenuRemoveRoundCorners},
      {"OnHandleMenuSuspendWindow", OnHandleMenuSuspendWindow},
      {"OnHandleMenuResumeWindow", OnHandleMenuResumeWindow},
  };
  static const std::vector<HandlerBinding> all = [] {
    std::vector<HandlerBinding> v(std::begin(bindings), std::end(bindings));
    int n = 0;
    const HandlerBinding* processes = ProcessHandlers(n);
    v.insert(v.end(), processes, processes + n);
    return v;
  }();
  count = static_cast<int>(all.size());
  return all.data();
}

}  // namespace tarvik
