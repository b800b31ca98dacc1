// The clipboard as another program sees it: its text, and a clipboard held open by
// someone else.
#pragma once

#include <windows.h>

#include <string>

#include "system/handles.h"

namespace testsupport {

// The clipboard's text, or "<none>" when it holds no text. Another program may hold the
// clipboard open for a moment: the read is tried again for half a second.
inline std::string ClipboardText() {
  for (int i = 0; i < 50; ++i) {
    if (OpenClipboard(nullptr)) {
      std::string text = "<none>";
      if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(data))) {
          text = p;
          GlobalUnlock(data);
        }
      }
      CloseClipboard();
      return text;
    }
    Sleep(10);
  }
  return "<clipboard busy>";
}

// Holds the clipboard open for a window of another thread for as long as it lives.
class ClipboardHeldElsewhere {
 public:
  ClipboardHeldElsewhere()
      : opened_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
        release_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
        thread_(CreateThread(nullptr, 0, Hold, this, 0, nullptr)) {
    WaitForSingleObject(opened_.get(), 5000);
  }
  ~ClipboardHeldElsewhere() {
    SetEvent(release_.get());
    WaitForSingleObject(thread_.get(), 5000);
  }
  ClipboardHeldElsewhere(const ClipboardHeldElsewhere&) = delete;
  ClipboardHeldElsewhere& operator=(const ClipboardHeldElsewhere&) = delete;
  bool held() const { return held_; }

 private:
  static DWORD WINAPI Hold(void* self) {
    auto* me = static_cast<ClipboardHeldElsewhere*>(self);
    HWND owner = CreateWindowExA(0, "STATIC", "clipboard holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                 nullptr);
    me->held_ = owner && OpenClipboard(owner) != FALSE;
    SetEvent(me->opened_.get());
    WaitForSingleObject(me->release_.get(), 10000);
    if (me->held_) CloseClipboard();
    DestroyWindow(owner);
    return 0;
  }
  tarvik::UniqueHandle opened_;
  tarvik::UniqueHandle release_;
  bool held_ = false;
  tarvik::UniqueHandle thread_;  // last: the thread starts once the events exist
};

}  // namespace testsupport
