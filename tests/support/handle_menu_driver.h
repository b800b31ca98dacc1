// Drives MainWindow's window list as a user does: right-click a row (or an empty part of
// the list), walk the pop-up menu to an item with the keyboard, click a row; answers the
// message boxes the chosen item shows and keeps their texts.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "inspector/main_window.h"
#include "support/clipboard.h"
#include "support/gui_driver.h"
#include "support/main_window_session.h"
#include "system/runtime.h"

namespace testsupport {

// Answers every message box of this process with OK while it lives; keeps
// "title|text" of each.
class BoxWatcher {
 public:
  BoxWatcher() : thread_([this] { Run(); }) {}
  ~BoxWatcher() { Stop(); }
  BoxWatcher(const BoxWatcher&) = delete;
  BoxWatcher& operator=(const BoxWatcher&) = delete;

  // The boxes answered so far, and forgets them.
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    out.swap(boxes_);
    return out;
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  static BOOL CALLBACK FindBox(HWND h, LPARAM found) {
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid != GetCurrentProcessId() || ClassOf(h) != "#32770" || !IsWindowVisible(h)) return TRUE;
    *reinterpret_cast<HWND*>(found) = h;
    return FALSE;
  }
  static BOOL CALLBACK FindText(HWND c, LPARAM text) {
    char buf[256] = {};
    if (ClassOf(c) != "Static" || GetWindowTextA(c, buf, sizeof buf) <= 0) return TRUE;
    *reinterpret_cast<std::string*>(text) = buf;
    return FALSE;
  }
  void Run() {
    while (!stop_) {
      HWND box = nullptr;
      EnumWindows(FindBox, reinterpret_cast<LPARAM>(&box));
      if (box) {
        char title[64] = {};
        GetWindowTextA(box, title, sizeof title);
        std::string text;
        EnumChildWindows(box, FindText, reinterpret_cast<LPARAM>(&text));
        {
          std::lock_guard<std::mutex> lock(mutex_);
          boxes_.push_back(std::string(title) + "|" + text);
        }
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        for (int i = 0; i < 300 && IsWindow(box); ++i) Sleep(10);
      }
      Sleep(10);
    }
  }
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> boxes_;
  std::thread thread_;
};

inline HWND ListHandle() { return tarvik::ControlHandle(tarvik::mainwin::WindowList); }

// A screen point on the first cell of a row.
inline POINT RowPoint(int row) {
  RECT rc{};
  rc.left = LVIR_BOUNDS;
  SendMessageA(ListHandle(), LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rc));
  POINT p{rc.left + 25, (rc.top + rc.bottom) / 2};
  ClientToScreen(ListHandle(), &p);
  return p;
}

// A screen point of the list below its last row.
inline POINT EmptyListPoint() {
  RECT client{};
  GetClientRect(ListHandle(), &client);
  POINT p{client.right / 2, client.bottom - 20};
  ClientToScreen(ListHandle(), &p);
  return p;
}

namespace detail {

// Two clicks at one spot within the double-click time make a double-click, which the list
// does not take for a second click: successive clicks alternate between two spots.
inline POINT AwayFromLastClick(POINT at) {
  static POINT last{-100, -100};
  static DWORD lastTick = 0;
  const bool sameSpot = std::abs(at.x - last.x) <= 8 && std::abs(at.y - last.y) <= 8;
  if (sameSpot && GetTickCount() - lastTick <= GetDoubleClickTime() + 100) at.x += 16;
  last = at;
  lastTick = GetTickCount();
  return at;
}

inline HWND VisibleMenuOfThisProcess() {
  struct Search {
    HWND found;
  } s{nullptr};
  EnumWindows(
      [](HWND h, LPARAM l) WINAPI -> BOOL {
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        if (pid != GetCurrentProcessId() || !IsWindowVisible(h) || ClassOf(h) != "#32768") return TRUE;
        reinterpret_cast<Search*>(l)->found = h;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&s));
  return s.found;
}

inline int ItemIndex(HMENU menu, const std::string& caption) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[128] = {};
    GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    if (caption == text) return i;
  }
  return -1;
}

}  // namespace detail

// Right-clicks the screen point; when the pop-up menu is up, walks to the item (in the
// submenu when one is named) with the arrow keys and presses Enter. Returns once the
// chosen item's handler has run. False when no menu came up or it has no such item.
// handlerMs, when given, receives the milliseconds from the Enter key until the handler
// had returned: how long the item kept the program from its input.
inline bool RightClickAndChoose(POINT at, const std::string& item, const std::string& subItem = "",
                                DWORD* handlerMs = nullptr) {
  std::atomic<bool> done{false};
  std::atomic<bool> chose{false};
  std::atomic<DWORD> enterTick{0};
  std::thread picker([&] {
    HWND menuWindow = nullptr;
    for (int i = 0; i < 500 && !menuWindow; ++i) {
      menuWindow = detail::VisibleMenuOfThisProcess();
      if (!menuWindow) Sleep(10);
    }
    if (menuWindow) {
      HMENU menu = reinterpret_cast<HMENU>(SendMessageA(menuWindow, MN_GETHMENU, 0, 0));
      const int top = detail::ItemIndex(menu, item);
      const int sub = subItem.empty() || top < 0 ? -1 : detail::ItemIndex(GetSubMenu(menu, top), subItem);
      if (top >= 0 && (subItem.empty() || sub >= 0)) {
        for (int i = 0; i <= top; ++i) PressKey(VK_DOWN);
        if (sub >= 0) {
          PressKey(VK_RIGHT);
          for (int i = 0; i < sub; ++i) PressKey(VK_DOWN);
        }
        enterTick = GetTickCount();
        PressKey(VK_RETURN);
        chose = true;
      } else {
        PressKey(VK_ESCAPE);
        PressKey(VK_ESCAPE);
      }
    }
    done = true;
  });
  at = detail::AwayFromLastClick(at);
  ClickAt(at.x, at.y, true);
  // The menu, and then the chosen item's handler, run inside these pumps.
  const bool finished = MainWindowSession::PumpUntil([&] { return done.load(); }, 10000);
  if (handlerMs) *handlerMs = chose ? GetTickCount() - enterTick : 0;
  picker.join();
  MainWindowSession::PumpUntil([] { return false; }, 30);
  return finished && chose;
}

// A left click on a screen point, pumped until it has been handled.
inline void LeftClickAt(POINT at) {
  at = detail::AwayFromLastClick(at);
  ClickAt(at.x, at.y);
  MainWindowSession::PumpUntil([] { return false; }, 100);
}

}  // namespace testsupport
