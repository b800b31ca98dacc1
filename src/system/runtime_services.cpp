// Runtime services that need no window of ours: message boxes, the fatal error, other
// programs' window facts, the clipboard, files, resources, environment.
#include <windows.h>

#include <algorithm>

#include "system/handles.h"
#include "system/runtime_internal.h"
#include "system/waits.h"

namespace tarvik {

namespace {

// The fatal error's text is put together here rather than in a text of its own: the
// error may be that no memory is left.
char g_fatalText[4096];
std::size_t g_fatalLength = 0;

// Appends as much of the text as fits, never half a double-byte character.
void AppendFatalText(const char* text) {
  for (std::size_t i = 0; text[i];) {
    const std::size_t unit = IsLeadByte(static_cast<unsigned char>(text[i])) && text[i + 1] ? 2 : 1;
    if (g_fatalLength + unit >= sizeof g_fatalText) break;
    for (std::size_t k = 0; k < unit; ++k) g_fatalText[g_fatalLength++] = text[i + k];
    i += unit;
  }
  g_fatalText[g_fatalLength] = 0;
}

// No exit routine runs: the program's state may be what failed. Nor do the libraries'
// own clean-ups, which with no memory left may never finish.
[[noreturn]] void EndAtOnce() {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(-1));
  ExitProcess(static_cast<UINT>(-1));
}

}  // namespace

void FatalRuntimeError(int code, const char* message) {
  // The box's own message loop runs timers and other handlers; a fatal error among them
  // ends the process at once rather than stacking boxes.
  static bool s_shown = false;
  if (s_shown) EndAtOnce();
  s_shown = true;
  rt::ReleaseMemoryReserve();
  g_fatalLength = 0;
  AppendFatalText("运行时出错!");
  if (code != 0) {
    AppendFatalText("\r\n\r\n错误代码：");
    char number[16];
    wsprintfA(number, "%d", code);
    AppendFatalText(number);
  }
  AppendFatalText("\r\n\r\n错误信息：");
  AppendFatalText(message ? message : "");
  MessageBoxA(nullptr, g_fatalText, "错误", MB_OK | MB_ICONERROR | MB_TASKMODAL);
  EndAtOnce();
}

void FatalRuntimeError(int code, const Text& message) { FatalRuntimeError(code, message.c_str()); }

void ShowMessageBox(const Text& message) {
  MessageBoxA(nullptr, message.c_str(), "信息：", MB_OK | MB_TASKMODAL);
}

Text GetWindowTitle(HWND window) { return GetWindowTitle(window, GetWindowThreadProcessId(window, nullptr)); }

Text GetWindowTitle(HWND window, DWORD thread) {
  // A handle that names no window has no thread, and never reaches SendMessage:
  // HWND_BROADCAST would ask every top-level window.
  if (thread == 0) return Text();
  // One message for the common title. Only a text that reaches the end of a buffer may
  // have been cut (an ANSI copy stops short of a double-byte character that does not
  // fit), and only then is it asked again with eight times the room: a window's cost in
  // time and memory follows the text it really copies, not the length it may claim.
  constexpr std::size_t kFirstBuffer = 512;
  // A text beyond this is not a title.
  constexpr std::size_t kMaxTitle = 16u << 20;
  char first[kFirstBuffer] = {};
  std::string larger;
  char* buffer = first;
  for (std::size_t size = kFirstBuffer;; size = std::min(size * 8, kMaxTitle + 1)) {
    if (size > kFirstBuffer) {
      // Zero-filled: whatever the window leaves unwritten must not show as its text.
      larger.assign(size, '\0');
      buffer = &larger[0];
    }
    DWORD_PTR copied = 0;
    if (!SendBounded(window, thread, WM_GETTEXT, size, reinterpret_cast<LPARAM>(buffer), &copied)) return Text();
    buffer[size - 1] = '\0';
    const std::size_t got = std::char_traits<char>::length(buffer);
    if (got + 2 < size || size > kMaxTitle) return Text(buffer, got);
  }
}

Text GetWindowClassName(HWND window) {
  // A handle that names no window gives no name.
  char buf[259] = {};
  const int n = GetClassNameA(window, buf, sizeof buf);
  return n > 0 ? Text(buf) : Text();
}

namespace {

// The probe asks for the window under the cursor every tick, and walking the siblings
// costs a few questions to the system per sibling. While the cursor and the window at it
// stay, the last answer stands; the siblings are walked again after this time, so one that
// moves under a cursor held still is found within it.
constexpr DWORD kSiblingRewalkMs = 200;

struct UnderCursorAnswer {
  bool known = false;
  POINT point{};
  HWND hit = nullptr;
  HWND found = nullptr;
  DWORD walkedAt = 0;
};
UnderCursorAnswer g_underCursor;

// Siblings that overlap one another (a group box around its buttons, say): the smallest
// visible one that holds the point is the one the user means.
HWND SmallestWindowAt(HWND hit, POINT pt) {
  HWND parent = GetParent(hit);
  if (!parent) return hit;
  HWND best = hit;
  long long bestArea = -1;
  for (HWND w = hit; w; w = GetWindow(w, GW_HWNDNEXT)) {
    // The cheap tests first: the rectangle alone rules out most siblings, and one no
    // smaller than the best so far cannot win whatever its parent and visibility.
    RECT rc;
    if (!GetWindowRect(w, &rc) || !PtInRect(&rc, pt)) continue;
    const long long area = static_cast<long long>(rc.right - rc.left) * (rc.bottom - rc.top);
    if (bestArea >= 0 && area >= bestArea) continue;
    if (GetParent(w) != parent || !IsWindowVisible(w)) continue;
    best = w;
    bestArea = area;
  }
  return best;
}

}  // namespace

HWND WindowUnderCursor() {
  POINT pt;
  if (!GetCursorPos(&pt)) return nullptr;
  HWND hit = WindowFromPoint(pt);
  if (!hit) return nullptr;
  UnderCursorAnswer& last = g_underCursor;
  const DWORD now = GetTickCount();
  if (last.known && last.hit == hit && last.point.x == pt.x && last.point.y == pt.y &&
      now - last.walkedAt < kSiblingRewalkMs)
    return last.found;
  last.found = SmallestWindowAt(hit, pt);
  last.hit = hit;
  last.point = pt;
  last.walkedAt = now;
  last.known = true;
  return last.found;
}

bool SetClipboardText(const Text& text) {
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  bool set = false;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
  if (block) {
    if (void* p = GlobalLock(block)) {
      memcpy(p, text.c_str(), text.size() + 1);
      GlobalUnlock(block);
      set = SetClipboardData(CF_TEXT, block) != nullptr;
    }
    // The clipboard owns the block once set; otherwise it is still ours.
    if (!set) GlobalFree(block);
  }
  CloseClipboard();
  return set;
}

bool WriteBytesToFile(const Text& path, const ByteSet& bytes) {
  DeleteFileA(path.c_str());
  // CREATE_NEW never opens what stands under the name, and with the reparse-point flag
  // a link made there meanwhile is not followed either: the call then fails.
  UniqueHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t left = bytes.size() - done;
    const DWORD chunk = static_cast<DWORD>(left < (1u << 30) ? left : (1u << 30));
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr) || written == 0) {
      file.reset();
      DeleteFileA(path.c_str());
      return false;
    }
    done += written;
  }
  return true;
}

bool DeleteFileByPath(const Text& path) { return DeleteFileA(path.c_str()) != FALSE; }

Text GetEnvironmentText(const Text& name) {
  const DWORD n = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
  if (n == 0) return Text();
  std::string buf(n, '\0');
  const DWORD got = GetEnvironmentVariableA(name.c_str(), &buf[0], n);
  buf.resize(got < n ? got : 0);
  return buf;
}

ByteSet LoadResourceBytes(const char* name) {
  HMODULE self = GetModuleHandleA(nullptr);
  HRSRC res = FindResourceA(self, name, MAKEINTRESOURCEA(10));
  if (!res) return ByteSet();
  HGLOBAL loaded = LoadResource(self, res);
  const auto* data = static_cast<const std::uint8_t*>(loaded ? LockResource(loaded) : nullptr);
  if (!data) return ByteSet();
  return ByteSet(data, data + SizeofResource(self, res));
}

}  // namespace tarvik
