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
  void Run() {
    while (!stop_) {
      HWND box = nullptr;
      PollUntil([&] { return stop_ || (box = OwnMessageBox()) != nullptr; });
      if (!box) continue;
      char title[64] = {};
      GetWindowTextA(box, title, sizeof title);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        boxes_.push_back(std::string(title) + "|" + MessageBoxText(box));
      }
      PostMessageA(box, WM_COMMAND, IDOK, 0);
      PollUntil([box] { return !IsWindow(box); }, 3000);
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

inline int ItemIndex(HMENU menu, const std::string& caption) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[128] = {};
    GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    if (caption == text) return i;
  }
  return -1;
}

// What became of the pop-up menu of one right-click, as its owner window saw it: the menu
// loop entered and left, cancelled meanwhile (WM_CANCELMODE, which a focus change on the
// display sends), and the command that the menu posts for the chosen item taken from
// the queue (the runtime runs the item's handler from the loop, after the menu closed).
struct MenuWatch {
  HWND owner = nullptr;
  std::atomic<bool> entered{false};
  std::atomic<bool> left{false};  // read by the picker thread too
  std::atomic<bool> cancelled{false};
  std::atomic<bool> commandTaken{false};
  void Reset(HWND menuOwner) {
    owner = menuOwner;
    entered = left = cancelled = commandTaken = false;
  }
};
inline MenuWatch g_menuWatch;

inline LRESULT CALLBACK WatchMenuOwnersMessages(int code, WPARAM fromOther, LPARAM message) {
  const CWPSTRUCT& m = *reinterpret_cast<const CWPSTRUCT*>(message);
  MenuWatch& w = g_menuWatch;
  if (code == HC_ACTION && m.hwnd == w.owner) {
    if (m.message == WM_ENTERMENULOOP) w.entered = true;
    if (m.message == WM_EXITMENULOOP) w.left = true;
    if (m.message == WM_CANCELMODE && w.entered && !w.left) w.cancelled = true;
  }
  return CallNextHookEx(nullptr, code, fromOther, message);
}

inline LRESULT CALLBACK WatchForMenuCommand(int code, WPARAM removal, LPARAM message) {
  const MSG& m = *reinterpret_cast<const MSG*>(message);
  if (code == HC_ACTION && removal == PM_REMOVE && m.hwnd == g_menuWatch.owner && m.message == WM_COMMAND &&
      m.lParam == 0 && HIWORD(m.wParam) == 0)
    g_menuWatch.commandTaken = true;
  return CallNextHookEx(nullptr, code, removal, message);
}

// One right-click and walk through the menu, as RightClickAndChoose describes; g_menuWatch
// tells what became of it.
inline void RightClickAndChooseOnce(POINT at, const std::string& item, const std::string& subItem,
                                    DWORD* handlerMs) {
  g_menuWatch.Reset(nullptr);
  at = AwayFromLastClick(at);
  if (!PumpUntil([at] { return OursAt(at); })) return;
  g_menuWatch.Reset(GetAncestor(WindowFromPoint(at), GA_ROOT));
  std::atomic<bool> done{false};
  std::atomic<DWORD> enterTick{0};
  std::thread picker([&] {
    HWND menuWindow = nullptr;
    // Until the menu is up, or its loop is over without it having been seen.
    PollUntil([&] { return (menuWindow = OwnPopupMenu()) != nullptr || g_menuWatch.left; });
    if (menuWindow) {
      HMENU menu = reinterpret_cast<HMENU>(SendMessageA(menuWindow, MN_GETHMENU, 0, 0));
      const int top = ItemIndex(menu, item);
      const int sub = subItem.empty() || top < 0 ? -1 : ItemIndex(GetSubMenu(menu, top), subItem);
      if (top >= 0 && (subItem.empty() || sub >= 0)) {
        for (int i = 0; i <= top; ++i) PressKey(VK_DOWN);
        if (sub >= 0) {
          PressKey(VK_RIGHT);
          for (int i = 0; i < sub; ++i) PressKey(VK_DOWN);
        }
        enterTick = GetTickCount();
        PressKey(VK_RETURN);
      } else {
        PressKey(VK_ESCAPE);
        PressKey(VK_ESCAPE);
      }
      // Keys that went to another program's window leave the menu up: it is ended, so
      // that the test fails instead of hanging in it.
      if (!PollUntil([] { return OwnPopupMenu() == nullptr; })) EndMenu();
    }
    done = true;
  });
  HHOOK sent = SetWindowsHookExA(WH_CALLWNDPROC, WatchMenuOwnersMessages, nullptr, GetCurrentThreadId());
  HHOOK posted = SetWindowsHookExA(WH_GETMESSAGE, WatchForMenuCommand, nullptr, GetCurrentThreadId());
  ClickAt(at, true);
  // The menu tracks inside these pumps, and the pump its loop ends in also runs the
  // handler of the command it posted: once the loop is over, all that is.
  PumpUntil([&] { return done && (g_menuWatch.left || !g_menuWatch.entered); }, 15000);
  if (handlerMs) *handlerMs = g_menuWatch.commandTaken ? GetTickCount() - enterTick : 0;
  picker.join();
  UnhookWindowsHookEx(posted);
  UnhookWindowsHookEx(sent);
}

}  // namespace detail

// Right-clicks the screen point once our window is the one there; when the pop-up menu
// is up, walks to the item (in the submenu when one is named) with the arrow keys and
// presses Enter. Returns once the menu has closed and its item's handler has run; false
// when no menu came up, it has no such item or it closed without choosing it.
// A focus change that reaches the display late (of a window activated a moment before,
// ours or another program's) cancels the menu as a click elsewhere would: the window is
// then brought to the front again and the gesture made anew, a few times at most.
// handlerMs, when given, receives the milliseconds from the Enter key until the handler
// had returned: how long the item kept the program from its input.
inline bool RightClickAndChoose(POINT at, const std::string& item, const std::string& subItem = "",
                                DWORD* handlerMs = nullptr) {
  const detail::MenuWatch& watch = detail::g_menuWatch;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt > 0 && !BringToFront(watch.owner)) return false;
    detail::RightClickAndChooseOnce(at, item, subItem, handlerMs);
    if (watch.commandTaken) return true;
    if (!watch.cancelled) return false;
  }
  return false;
}

// A left click on a screen point of our windows, pumped until it has been handled.
inline bool LeftClickAt(POINT at) {
  at = detail::AwayFromLastClick(at);
  return PumpUntil([at] { return OursAt(at); }) && ClickHandledAt(at);
}

}  // namespace testsupport
