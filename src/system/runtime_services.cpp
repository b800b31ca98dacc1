// Runtime services that need no window of ours: message boxes, the fatal error, other
// programs' window facts, the clipboard, version resources, resources, environment.
#include <windows.h>

#include <memory>

#include "system/handles.h"
#include "system/runtime_internal.h"
#include "system/version_info.h"

namespace tarvik {

void FatalRuntimeError(int code, const Text& message) {
  Text text = "运行时出错!";
  if (code != 0) text += "\r\n\r\n错误代码：" + ToText(code);
  text += "\r\n\r\n错误信息：" + message;
  MessageBoxA(nullptr, text.c_str(), "错误", MB_OK | MB_ICONERROR | MB_TASKMODAL);
  // No exit routine runs: the program's state may be what failed.
  ExitProcess(static_cast<UINT>(-1));
}

void ShowMessageBox(const Text& message) {
  MessageBoxA(nullptr, message.c_str(), "信息：", MB_OK | MB_TASKMODAL);
}

Text GetWindowTitle(HWND window) {
  if (!IsWindow(window)) return Text();
  // Another program's window may not answer: wait a bounded time, and not at all for a
  // thread that the system already counts as hung.
  const UINT flags = SMTO_ABORTIFHUNG | SMTO_BLOCK;
  // The length is asked in the wide form: Wine's ANSI WM_GETTEXTLENGTH to another
  // process waits without limit, whatever the time-out. A UTF-16 unit is at most two
  // GBK bytes.
  DWORD_PTR units = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, flags, kWindowAnswerTimeoutMs, &units)) return Text();
  if (units == 0) return Text();
  DWORD_PTR length = units * 2;
  // A window may claim any length; a title beyond this is not a title.
  constexpr DWORD_PTR kMaxTitle = 16u << 20;
  if (length > kMaxTitle) length = kMaxTitle;
  std::string buf(static_cast<std::size_t>(length) + 1, '\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutA(window, WM_GETTEXT, static_cast<WPARAM>(length + 1), reinterpret_cast<LPARAM>(&buf[0]),
                           flags, kWindowAnswerTimeoutMs, &copied))
    return Text();
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}

bool WindowAnswers(HWND window, unsigned timeoutMs) {
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  if (thread == 0) return false;
  if (thread == GetCurrentThreadId()) return true;
  DWORD_PTR unused = 0;
  return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, timeoutMs, &unused) != 0;
}

Text GetWindowClassName(HWND window) {
  if (!IsWindow(window)) return Text();
  char buf[259] = {};
  const int n = GetClassNameA(window, buf, sizeof buf);
  return n > 0 ? Text(buf) : Text();
}

HWND WindowUnderCursor() {
  POINT pt;
  if (!GetCursorPos(&pt)) return nullptr;
  HWND hit = WindowFromPoint(pt);
  if (!hit) return nullptr;
  HWND parent = GetParent(hit);
  if (!parent) return hit;
  // Siblings that overlap one another (a group box around its buttons, say): the
  // smallest visible one that holds the point is the one the user means.
  HWND best = hit;
  long long bestArea = -1;
  for (HWND w = hit; w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (GetParent(w) != parent || !IsWindowVisible(w)) continue;
    RECT rc;
    if (!GetWindowRect(w, &rc) || !PtInRect(&rc, pt)) continue;
    const long long area = static_cast<long long>(rc.right - rc.left) * (rc.bottom - rc.top);
    if (bestArea < 0 || area < bestArea) {
      best = w;
      bestArea = area;
    }
  }
  return best;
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

namespace {

Text WideToGbk(const std::wstring& wide) {
  if (wide.empty()) return Text();
  const int n = WideCharToMultiByte(936, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return Text();
  Text out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(936, 0, wide.data(), static_cast<int>(wide.size()), &out[0], n, nullptr, nullptr);
  return out;
}

std::wstring Hex4(unsigned v) {
  static const wchar_t digits[] = L"0123456789abcdef";
  std::wstring s(4, L'0');
  for (int i = 3; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = digits[v & 0xF];
  return s;
}

struct ModuleOwner {
  HMODULE module;
  ~ModuleOwner() {
    if (module) FreeLibrary(module);
  }
};

}  // namespace

bool ReadFileVersionInfo(const Text& filePath, FileVersionInfo& info) {
  for (Text& t : info.texts) t.clear();
  if (filePath.empty()) return false;
  // The file's resources, mapped as data: nothing of it runs.
  ModuleOwner file{LoadLibraryExA(filePath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)};
  if (!file.module) file.module = LoadLibraryExA(filePath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!file.module) return false;
  HRSRC res = FindResourceA(file.module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16));
  if (!res) return false;
  HGLOBAL loaded = LoadResource(file.module, res);
  const auto* data = static_cast<const std::uint8_t*>(loaded ? LockResource(loaded) : nullptr);
  const DWORD size = SizeofResource(file.module, res);
  VersionBlock block;
  if (!data || !ParseVersionBlock(data, size, block)) return false;
  std::wstring table = L"040904E4";
  if (!block.translations.empty()) {
    Text languages;
    for (const auto& t : block.translations) {
      char name[256] = {};
      VerLanguageNameA(t.first, name, sizeof name);
      if (!languages.empty()) languages += ", ";
      languages += name;
    }
    info[10] = languages;
    table = Hex4(block.translations[0].first) + Hex4(block.translations[0].second);
  }
  static const wchar_t* const keys[] = {L"FileVersion",     L"FileDescription", L"InternalName",
                                        L"CompanyName",     L"LegalCopyright",  L"LegalTrademarks",
                                        L"OriginalFilename", L"ProductName",    L"ProductVersion"};
  for (int i = 0; i < 9; ++i)
    if (const std::wstring* v = FindVersionString(block, table, keys[i])) info[i + 1] = WideToGbk(*v);
  if (const std::wstring* v = FindVersionString(block, table, L"Comments")) info[11] = WideToGbk(*v);
  return true;
}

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
