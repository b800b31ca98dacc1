// The names under which the window descriptions bind their events to the handlers.
#include <vector>

#include "inspector/startup.h"
#include "inspector/probe.h"
#include "inspector/viewer_windows.h"
#include "inspector/window_list.h"
#include "processes/process_handlers.h"

namespace tarvik {

// Joins the inspector's own event bindings with those from ProcessHandlers into one array that
// pairs each event name with its function. The array is built on the first call and never changed
// afterwards, so the returned pointer stays valid for the rest of the run and later calls only
// read it. The pointer carries no length, so a caller must take the number of entries from count.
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
  };
  static const std::vector<HandlerBinding> all = [] {
    std::vector<HandlerBinding> v(std::begin(bindings), std::end(bindings));
    int n = 0;
    const HandlerBinding* processes = ProcessHandlers(n);
    // The order is fixed: n holds the length only once ProcessHandlers has returned.
    v.insert(v.end(), processes, processes + n);
    return v;
  }();
  count = static_cast<int>(all.size());
  return all.data();
}

}  // namespace tarvik
