// Real input and message pumping for tests that open the program's windows.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace testsupport {

// How the tests pump messages: the runtime's own DoEvents where the program's windows
// are open (so Esc and Tab are handled as in the program), else a plain loop.
inline void (*g_pump)() = nullptr;

inline void PumpOnce() {
  if (g_pump) {
    g_pump();
    return;
  }
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

namespace detail {

inline bool WaitUntil(const std::function<bool()>& condition, DWORD ms, void (*meanwhile)()) {
  const DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start >= ms) return false;
    meanwhile();
  }
  return true;
}

}  // namespace detail

// Pumps messages until the condition holds or the time is up; true when it held. The
// time is generous for a loaded machine: a wait that ends only with it has failed.
// Watching for what must not happen is the same call, expected to say false.
inline bool PumpUntil(const std::function<bool()>& condition, DWORD ms = 5000) {
  return detail::WaitUntil(condition, ms, [] {
    PumpOnce();
    Sleep(1);
  });
}

// The same wait for a helper thread, which has no messages to pump: polls the condition.
inline bool PollUntil(const std::function<bool()>& condition, DWORD ms = 5000) {
  return detail::WaitUntil(condition, ms, [] { Sleep(5); });
}

// Dispatches this thread's messages for the given time.
inline void PumpFor(DWORD ms) {
  PumpUntil([] { return false; }, ms);
}

// Brings a window to the front and waits until it is there.
inline bool BringToFront(HWND window) {
  SetForegroundWindow(window);
  return PumpUntil([window] { return GetForegroundWindow() == window; });
}

inline void MoveMouseTo(int x, int y) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = static_cast<LONG>((x * 65535.0) / (GetSystemMetrics(SM_CXSCREEN) - 1) + 0.5);
  in.mi.dy = static_cast<LONG>((y * 65535.0) / (GetSystemMetrics(SM_CYSCREEN) - 1) + 0.5);
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &in, sizeof in);
}

// Whether the mouse pointer stands at the screen point.
inline bool CursorAt(POINT p) {
  POINT cursor{};
  GetCursorPos(&cursor);
  return cursor.x == p.x && cursor.y == p.y;
}

inline void MouseButton(DWORD flags) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flags;
  SendInput(1, &in, sizeof in);
}

// A click with the given button at a screen point.
inline void ClickAt(int x, int y, bool right = false) {
  MoveMouseTo(x, y);
  MouseButton(right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN);
  MouseButton(right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP);
}
inline void ClickAt(POINT at, bool right = false) { ClickAt(at.x, at.y, right); }

// Whether the window at a screen point is one of this thread's: a click sent as soon as
// our window is in front can still land on another program's window above it.
inline bool OursAt(POINT at) {
  return GetWindowThreadProcessId(WindowFromPoint(at), nullptr) == GetCurrentThreadId();
}

namespace detail {

inline LONG g_buttonPressesTaken = 0;

inline LRESULT CALLBACK CountButtonPresses(int code, WPARAM message, LPARAM info) {
  if (code == HC_ACTION && (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN)) ++g_buttonPressesTaken;
  return CallNextHookEx(nullptr, code, message, info);
}

inline bool ButtonMessageWaiting() {
  MSG msg;
  return PeekMessageA(&msg, nullptr, WM_LBUTTONDOWN, WM_MBUTTONDBLCLK, PM_NOREMOVE) != FALSE;
}

}  // namespace detail

// A click on a window of this thread, pumped until the press has been taken from the
// queue and no button message waits any more: what the click does has run. (A box that
// the press opens drops the release, so the release itself cannot be waited for.) False
// when the press was not taken in time.
inline bool ClickHandledAt(POINT at, bool right = false) {
  HHOOK hook = SetWindowsHookExA(WH_MOUSE, detail::CountButtonPresses, nullptr, GetCurrentThreadId());
  const LONG before = detail::g_buttonPressesTaken;
  ClickAt(at, right);
  const bool handled =
      PumpUntil([before] { return detail::g_buttonPressesTaken != before && !detail::ButtonMessageWaiting(); });
  UnhookWindowsHookEx(hook);
  return handled;
}

// The screen point at the centre of a window.
inline POINT CentreOf(HWND hwnd) {
  RECT rc{};
  GetWindowRect(hwnd, &rc);
  return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

inline void Key(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &in, sizeof in);
}

inline void PressKey(WORD vk) {
  Key(vk, false);
  Key(vk, true);
}

// Types ASCII letters, digits and '-' as virtual keys.
inline void TypeAscii(const std::string& text) {
  for (char c : text) {
    WORD vk = 0;
    if (c >= '0' && c <= '9') vk = static_cast<WORD>(c);
    else if (c >= 'a' && c <= 'z') vk = static_cast<WORD>(c - 'a' + 'A');
    else if (c == '-') vk = VK_OEM_MINUS;
    else if (c == ' ') vk = VK_SPACE;
    if (vk) PressKey(vk);
  }
}

// Text of any window, read with messages (works across processes).
inline std::string TextOf(HWND hwnd) {
  char buf[1024] = {};
  SendMessageA(hwnd, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
  return buf;
}

inline std::string ClassOf(HWND hwnd) {
  char buf[256] = {};
  GetClassNameA(hwnd, buf, sizeof buf);
  return buf;
}

// The first visible top-level window of a process with the given class (or any class).
inline HWND FindTopWindowOfProcess(DWORD pid, const char* className = nullptr) {
  struct Search {
    DWORD pid;
    const char* cls;
    HWND found;
  } s{pid, className, nullptr};
  EnumWindows(
      [](HWND h, LPARAM l) WINAPI -> BOOL {
        auto* s = reinterpret_cast<Search*>(l);
        DWORD p = 0;
        GetWindowThreadProcessId(h, &p);
        if (p != s->pid || !IsWindowVisible(h)) return TRUE;
        if (s->cls && ClassOf(h) != s->cls) return TRUE;
        s->found = h;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&s));
  return s.found;
}

// The visible message box (dialog class) or pop-up menu of this process, if one is up.
inline HWND OwnMessageBox() { return FindTopWindowOfProcess(GetCurrentProcessId(), "#32770"); }
inline HWND OwnPopupMenu() { return FindTopWindowOfProcess(GetCurrentProcessId(), "#32768"); }

// What a message box says: the texts of its static controls, in their order.
inline std::string MessageBoxText(HWND box) {
  std::string text;
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (lstrcmpiA(ClassOf(c).c_str(), "Static") == 0) text += TextOf(c);
  return text;
}

}  // namespace testsupport
