// Windows of the runtime: start-up, creation from descriptions, event delivery, the
// message loop, modal windows and shutdown.
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include <algorithm>

#include "system/runtime_internal.h"

namespace tarvik {
namespace rt {
namespace {

// Turns window descriptions into live windows and carries their messages to named handlers.
// Start-up registers the classes and parses the descriptions; LoadWindow then fills a slot in the
// shared state, creates the frame and its controls, and only then switches events on. Messages
// reach FrameProc or the subclassed ControlProc, which find their instance by handle and call
// Raise, where an event name leads to a handler name and that to a function. A handler may destroy
// its own window, so code that runs after Raise must check again before using an instance.
// WM_NCDESTROY frees the instance, and the last one to go posts the quit message that ends the
// loops.
const char kFrameClass[] = "TarvikWindow";
// Control ids are this base plus the position in the description, so the third control gets 102
// and ControlById turns 102 back into index 2.
constexpr int kFirstControlId = 100;
// Menu ids are handed out upwards from here for each pop-up. They come back through LOWORD(wp), so
// they must stay within 16 bits.
constexpr UINT kFirstMenuCommand = 1000;

// Indexed by the numeric value of WindowId: LoadDescriptions casts the position to the id, so the
// order here must follow the enumeration.
const char* const kResourceNames[kWindowCount] = {"WIN_MAIN",           "WIN_TRANSPARENCY",
                                                  "WIN_SNAPSHOT",       "WIN_PROCESS_MANAGER",
                                                  "WIN_MODULE_LIST",    "WIN_THREAD_LIST"};

int OpenWindowCount() {
  int n = 0;
  for (const auto& w : Runtime().windows) n += w != nullptr;
  return n;
}

// Descriptions hold colours as 0xRRGGBB while a COLORREF keeps red in the low byte. 0xFF8000 gives
// red 0xFF, green 0x80 and blue 0, which is stored as 0x000080FF.
COLORREF ToColorRef(unsigned rgb) {
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// A window without a border becomes a WS_POPUP, because an overlapped window would be given a
// caption anyway. Any of the three buttons brings in WS_SYSMENU, since the system draws caption
// buttons only with that style. A sizable window with just a close button gets WS_CAPTION,
// WS_THICKFRAME and WS_SYSMENU besides WS_CLIPCHILDREN.
DWORD FrameStyle(const WindowDescription& d) {
  DWORD style = WS_CLIPCHILDREN;
  if (d.border != BorderKind::None) style |= WS_CAPTION;
  if (d.border == BorderKind::Sizable) style |= WS_THICKFRAME;
  if (d.border == BorderKind::None) style |= WS_POPUP;
  if (d.closeButton || d.minimizeButton || d.maximizeButton) style |= WS_SYSMENU;
  if (d.minimizeButton) style |= WS_MINIMIZEBOX;
  if (d.maximizeButton) style |= WS_MAXIMIZEBOX;
  return style;
}

void LoadDescriptions() {
  for (int i = 0; i < kWindowCount; ++i) {
    const ByteSet bytes = LoadResourceBytes(kResourceNames[i]);
    // A window without a resource is skipped, not fatal: it can still be given a description later
    // through DefineWindow.
    if (bytes.empty()) continue;
    std::string error;
    if (!DefineWindow(static_cast<WindowId>(i), std::string(bytes.begin(), bytes.end()), error))
      FatalRuntimeError(0, Text("窗口描述有误：") + kResourceNames[i] + " " + error);
  }
}

HWND CreateControl(WindowInstance& w, ControlInstance& c) {
  const ControlDescription& d = *c.desc;
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (d.visible ? WS_VISIBLE : 0) | (d.tabStop ? WS_TABSTOP : 0);
  const char* cls = nullptr;
  DWORD exStyle = 0;
  switch (d.kind) {
    case ControlKind::Edit:
      cls = "EDIT";
      style |= ES_CENTER | ES_AUTOHSCROLL | (d.border ? WS_BORDER : 0);
      break;
    case ControlKind::Label:
      cls = "STATIC";
      style |= SS_CENTER | SS_CENTERIMAGE | SS_NOTIFY | (d.border ? WS_BORDER : 0);
      break;
    case ControlKind::TransparentLabel:
      cls = kHintClass;
      break;
    case ControlKind::Picture:
      cls = kPictureClass;
      style |= d.border ? WS_BORDER : 0;
      break;
    case ControlKind::Slider:
      cls = TRACKBAR_CLASSA;
      style |= TBS_HORZ | TBS_AUTOTICKS;
      break;
    case ControlKind::ListView:
      cls = WC_LISTVIEWA;
      style |= LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | (d.border ? WS_BORDER : 0);
      break;
    case ControlKind::Timer:
      return nullptr;  // nothing on screen: a timer of the window
  }
  HWND h = CreateWindowExA(exStyle, cls, d.kind == ControlKind::Edit ? "" : d.text.c_str(), style, d.left,
                           d.top, d.width, d.height, w.hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)),
                           GetModuleHandleA(nullptr), nullptr);
  if (!h) return nullptr;
  if (d.fontHeight > 0) {
    c.font.reset(CreateFontA(-d.fontHeight, 0, 0, 0, d.fontWeight, FALSE, FALSE, FALSE,
                             static_cast<DWORD>(d.fontCharset < 0 ? DEFAULT_CHARSET : d.fontCharset),
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, ""));
  }
  SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(c)), FALSE);
  switch (d.kind) {
    case ControlKind::Edit:
      SendMessageA(h, EM_SETLIMITTEXT, 0, 0);
      c.changeSuppress++;
      SetWindowTextA(h, d.text.c_str());
      c.changeSuppress--;
      break;
    case ControlKind::Slider:
      SendMessageA(h, TBM_SETRANGEMIN, FALSE, d.minimum);
      SendMessageA(h, TBM_SETRANGEMAX, FALSE, d.maximum);
      SendMessageA(h, TBM_SETPOS, TRUE, d.position);
      if (d.lineStep > 0) SendMessageA(h, TBM_SETLINESIZE, 0, d.lineStep);
      if (d.pageStep > 0) SendMessageA(h, TBM_SETPAGESIZE, 0, d.pageStep);
      SendMessageA(h, TBM_SETTICFREQ, static_cast<WPARAM>(d.tickEvery), 0);
      break;
    case ControlKind::ListView: {
      ListView_SetExtendedListViewStyle(h, LVS_EX_FULLROWSELECT | (d.flatScrollBars ? LVS_EX_FLATSB : 0));
      ListView_SetTextColor(h, RGB(0, 0, 0));
      ListView_SetBkColor(h, RGB(255, 255, 255));
      ListView_SetTextBkColor(h, RGB(255, 255, 255));
      for (std::size_t i = 0; i < d.columns.size(); ++i) {
        LVCOLUMNA col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        col.fmt = LVCFMT_LEFT;
        col.cx = d.columns[i].width;
        col.pszText = const_cast<char*>(d.columns[i].title.c_str());
        SendMessageA(h, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&col));
      }
      break;
    }
    case ControlKind::Picture:
      if (!d.picture.empty()) SetPictureBytes(h, LoadResourceBytes(d.picture.c_str()), d.fit);
      else SetPictureBytes(h, ByteSet(), d.fit);
      break;
    default:
      break;
  }
  if (!d.mousePointer.empty()) c.pointer = CursorFromBytes(LoadResourceBytes(d.mousePointer.c_str()));
  return h;
}

LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// The control of each window handle of ours. It is looked up for every message that a
// control gets, so it is kept here: reading a window property back costs a round trip
// to the server under Wine, and a list of a thousand rows takes tens of thousands of
// messages to fill.
std::map<HWND, ControlInstance*>& ControlsByHandle() {
  static std::map<HWND, ControlInstance*> controls;
  return controls;
}

// Creates the controls in description order and gives every one, timers included, a place in
// w.controls, because ControlById relies on id and index matching. On false the controls made so
// far stay attached, and the caller must destroy the window to clear them away.
bool BuildControls(WindowInstance& w) {
  const WindowDescription& d = *w.desc;
  HWND above = HWND_TOP;
  for (std::size_t i = 0; i < d.controls.size(); ++i) {
    auto c = std::make_unique<ControlInstance>();
    // Points into the stored description, which must therefore not change while the window is
    // open. DefineWindow refuses to replace it during that time.
    c->desc = &d.controls[i];
    c->id = kFirstControlId + static_cast<int>(i);
    if (c->desc->kind != ControlKind::Timer) {
      c->hwnd = CreateControl(w, *c);
      if (!c->hwnd) return false;
      // Stored order is stacking order: each control goes just below the one before.
      SetWindowPos(c->hwnd, above, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      above = c->hwnd;
      // The handle is entered before the procedure is swapped, since ControlProc finds the saved
      // procedure through this map. The raw pointer stays valid when the unique_ptr moves into
      // w.controls, as the object itself does not move.
      ControlsByHandle()[c->hwnd] = c.get();
      c->previousProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrA(c->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlProc)));
    }
    w.controls.push_back(std::move(c));
  }
  return true;
}

}  // namespace

ControlInstance* ControlOf(HWND hwnd) {
  const auto it = ControlsByHandle().find(hwnd);
  return it == ControlsByHandle().end() ? nullptr : it->second;
}

namespace {

// Ids outside the window's own range give null, so callers can pass in whatever a message carries.
ControlInstance* ControlById(WindowInstance& w, int id) {
  const int index = id - kFirstControlId;
  if (index < 0 || index >= static_cast<int>(w.controls.size())) return nullptr;
  return w.controls[static_cast<std::size_t>(index)].get();
}

// The coordinates are signed 16-bit values and can be negative, for example while the mouse is
// captured and lies left of the control. A low word of 0xFFFB must read as -5, not 65531, hence
// the casts to short.
EventArgs MouseArgs(WPARAM wp, LPARAM lp) {
  EventArgs a;
  a.x = static_cast<short>(LOWORD(lp));
  a.y = static_cast<short>(HIWORD(lp));
  a.keys = static_cast<int>(wp);
  return a;
}

LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  ControlInstance* c = ControlOf(hwnd);
  if (!c) return DefWindowProcA(hwnd, msg, wp, lp);
  const WNDPROC previous = c->previousProc;
  WindowInstance* w = InstanceOf(GetAncestor(hwnd, GA_ROOT));
  switch (msg) {
    case WM_LBUTTONDOWN:
      if (w && w->eventsOn) Raise(c->desc->events, Event::LButtonDown, MouseArgs(wp, lp));
      break;
    case WM_LBUTTONUP:
      if (w && w->eventsOn) Raise(c->desc->events, Event::LButtonUp, MouseArgs(wp, lp));
      break;
    case WM_CHAR:
      // The handle box takes digits and the minus sign; control keys (backspace, the
      // clipboard shortcuts) pass, and so does pasted text.
      if (c->desc->digitsOnly && wp >= 0x20 && wp != '-' && (wp < '0' || wp > '9')) return 0;
      break;
    case WM_SETCURSOR:
      if (c->pointer && LOWORD(lp) == HTCLIENT) {
        SetCursor(c->pointer.get());
        return TRUE;
      }
      break;
    case WM_NCDESTROY: {
      ControlsByHandle().erase(hwnd);
      SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
      return CallWindowProcA(previous, hwnd, msg, wp, lp);
    }
    default:
      break;
  }
  // The handler may have destroyed the window: the saved procedure still stands.
  return CallWindowProcA(previous, hwnd, msg, wp, lp);
}

// Disables one other window of ours for a modal window, remembering its state.
BOOL CALLBACK DisableForModal(HWND other, LPARAM self) {
  auto* me = reinterpret_cast<WindowInstance*>(self);
  if (other != me->hwnd && InstanceOf(other)) {
    // The earlier state matters when modal windows nest. If A has disabled the main window and
    // then opens B, B records the main window as disabled and A as enabled, so closing B gives
    // back A alone.
    me->disabled.emplace_back(other, IsWindowEnabled(other) != FALSE);
    EnableWindow(other, FALSE);
  }
  return TRUE;
}

// Undoes DisableForModal in reverse order, skipping windows that have gone in the meantime. The
// list is emptied at the end, so the second call, from DestroyInstance after WM_DESTROY, does
// nothing.
void RestoreDisabled(WindowInstance& w) {
  for (auto it = w.disabled.rbegin(); it != w.disabled.rend(); ++it)
    if (IsWindow(it->first)) EnableWindow(it->first, it->second ? TRUE : FALSE);
  w.disabled.clear();
}

// Frees the instance and its controls, so the caller must not touch w afterwards. The slot is
// emptied before the count, so that closing the last window counts zero and posts the quit
// message.
void DestroyInstance(WindowInstance* w) {
  State& s = Runtime();
  RestoreDisabled(*w);
  for (auto& c : w->controls)
    if (c->desc->kind == ControlKind::Timer && c->timerInterval > 0) KillTimer(w->hwnd, c->id);
  s.windows[static_cast<int>(w->id)].reset();
  if (OpenWindowCount() == 0) PostQuitMessage(0);
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  WindowInstance* w = InstanceOf(hwnd);
  if (!w) return DefWindowProcA(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_COMMAND: {
      if (lp == 0 && HIWORD(wp) == 0) {
        // A pop-up menu's chosen item, posted once the menu had closed.
        auto it = w->menuCommands.find(LOWORD(wp));
        if (it != w->menuCommands.end()) {
          // A copy: the handler may open another menu, which replaces the commands.
          const Text handler = it->second;
          CallHandler(handler);
        }
        return 0;
      }
      ControlInstance* c = ControlById(*w, LOWORD(wp));
      if (c && c->desc->kind == ControlKind::Edit && HIWORD(wp) == EN_CHANGE && c->changeSuppress == 0 &&
          w->eventsOn)
        Raise(c->desc->events, Event::Changed);
      return 0;
    }
    case WM_NOTIFY: {
      const NMHDR* n = reinterpret_cast<const NMHDR*>(lp);
      ControlInstance* c = ControlById(*w, static_cast<int>(n->idFrom));
      if (c && c->desc->kind == ControlKind::ListView && w->eventsOn) {
        if (n->code == NM_CLICK) Raise(c->desc->events, Event::Clicked);
        else if (n->code == NM_RCLICK) Raise(c->desc->events, Event::RightClicked);
      }
      return 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
      ControlInstance* c = lp ? ControlOf(reinterpret_cast<HWND>(lp)) : nullptr;
      if (c && c->desc->kind == ControlKind::Slider && w->eventsOn && LOWORD(wp) != TB_ENDTRACK)
        Raise(c->desc->events, Event::Changed);
      return 0;
    }
    case WM_TIMER: {
      ControlInstance* c = ControlById(*w, static_cast<int>(wp));
      if (c && c->desc->kind == ControlKind::Timer && w->eventsOn) Raise(c->desc->events, Event::Tick);
      return 0;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
      ControlInstance* c = ControlOf(reinterpret_cast<HWND>(lp));
      if (!c) break;
      HDC dc = reinterpret_cast<HDC>(wp);
      SetTextColor(dc, ToColorRef(c->desc->textColor));
      SetBkColor(dc, ToColorRef(c->desc->backColor));
      SetDCBrushColor(dc, ToColorRef(c->desc->backColor));
      return reinterpret_cast<LRESULT>(GetStockObject(DC_BRUSH));
    }
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(reinterpret_cast<HDC>(wp), &rc, w->background.get());
      return 1;
    }
    case WM_MOVE:
    case WM_SIZE: {
      // Showing a window for the first time repeats its position and size; only a
      // real change is an event.
      RECT rc;
      GetWindowRect(hwnd, &rc);
      const bool moved = rc.left != w->lastRect.left || rc.top != w->lastRect.top;
      const bool sized = (rc.right - rc.left) != (w->lastRect.right - w->lastRect.left) ||
                         (rc.bottom - rc.top) != (w->lastRect.bottom - w->lastRect.top);
      w->lastRect = rc;
      if (!w->eventsOn) return 0;
      if (moved) Raise(w->desc->events, Event::Moved);
      if (sized && InstanceOf(hwnd)) Raise(w->desc->events, Event::Resized);
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      // Give the other windows back before this one goes, so that activation returns
      // to them rather than to another program.
      RestoreDisabled(*w);
      return 0;
    case WM_NCDESTROY: {
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      DestroyInstance(w);
      return DefWindowProcA(hwnd, msg, wp, lp);
    }
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

void RegisterRuntimeClass(const char* name, WNDPROC procedure, LPCSTR cursor) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = procedure;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, cursor);
  wc.lpszClassName = name;
  RegisterClassExA(&wc);
}

namespace {

// Centres the window from the outer rectangle it really has, once it exists: the system
// may have made it narrower than its description (a window is never made wider than the
// screen and its frame). What is still larger than the screen is brought within it, so
// that no edge of the window lies off the screen.
void CentreOnScreen(HWND hwnd) {
  RECT outer{};
  if (!GetWindowRect(hwnd, &outer)) return;
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  const int width = std::min<int>(outer.right - outer.left, screenWidth);
  // A window 1200 high on a screen of 1080 is cut to 1080 and placed at top 0; one 700 high keeps
  // its size and goes to (1080 - 700) / 2 = 190.
  const int height = std::min<int>(outer.bottom - outer.top, screenHeight);
  SetWindowPos(hwnd, nullptr, (screenWidth - width) / 2, (screenHeight - height) / 2, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// Moves the focus to the next (or previous) tab-stop control of the window.
void MoveFocus(WindowInstance& w, HWND from, bool backwards) {
  std::vector<HWND> stops;
  for (auto& c : w.controls)
    if (c->hwnd && c->desc->tabStop && IsWindowVisible(c->hwnd) && IsWindowEnabled(c->hwnd))
      stops.push_back(c->hwnd);
  if (stops.empty()) return;
  int at = -1;
  for (std::size_t i = 0; i < stops.size(); ++i)
    if (stops[i] == from || IsChild(stops[i], from)) at = static_cast<int>(i);
  const int n = static_cast<int>(stops.size());
  // Going back adds n - 1 instead of subtracting 1, which keeps the remainder from being negative:
  // with three stops, from 0 back is (0 + 2) % 3 = 2. When the focus is on none of them, Tab
  // starts at the first and Shift+Tab at the last.
  const int next = at < 0 ? (backwards ? n - 1 : 0) : (at + (backwards ? n - 1 : 1)) % n;
  SetFocus(stops[static_cast<std::size_t>(next)]);
}

}  // namespace

State& Runtime() {
  static State state;
  return state;
}

// Null means either an id out of range or a window that is not open.
WindowInstance* Instance(WindowId id) {
  const int i = static_cast<int>(id);
  return (i >= 0 && i < kWindowCount) ? Runtime().windows[i].get() : nullptr;
}

WindowInstance* InstanceOf(HWND hwnd) {
  if (!hwnd) return nullptr;
  for (const auto& w : Runtime().windows)
    if (w && w->hwnd == hwnd) return w.get();
  return nullptr;
}

ControlInstance* FindControl(WindowInstance& w, const Text& name) {
  for (auto& c : w.controls)
    if (c->desc->name == name) return c.get();
  return nullptr;
}

// For callers that cannot go on without the control: a closed window or an unknown name is a fatal
// error. The reference is good only as long as the window exists.
ControlInstance& RequireControl(const Ctl& control) {
  WindowInstance* w = Instance(control.window);
  if (!w) FatalRuntimeError(0, Text("窗口未载入，无法访问组件：") + control.name);
  ControlInstance* c = FindControl(*w, control.name);
  if (!c) FatalRuntimeError(0, Text("组件不存在：") + control.name);
  return *c;
}

void CallHandler(const Text& name, const EventArgs& args) {
  auto h = Runtime().handlers.find(name);
  if (h == Runtime().handlers.end() || !h->second) return;
  h->second(args);
}

void Raise(const EventBindings& events, Event event, const EventArgs& args) {
  auto it = events.find(event);
  if (it != events.end()) CallHandler(it->second, args);
}

// True means the key is used up and must be neither translated nor dispatched. Every loop here
// goes through DispatchOne, so Escape and Tab work the same in modal windows and in DoEvents.
bool PreTranslate(MSG& msg) {
  if (msg.message != WM_KEYDOWN) return false;
  HWND root = GetAncestor(msg.hwnd, GA_ROOT);
  WindowInstance* w = InstanceOf(root);
  if (!w) return false;
  if (msg.wParam == VK_ESCAPE) {
    // Posted, so the window closes from a later message of its own. Escape closes any window of
    // the runtime, whichever control has the focus.
    PostMessageA(root, WM_CLOSE, 0, 0);
    return true;
  }
  if (msg.wParam == VK_TAB && !(GetKeyState(VK_CONTROL) & 0x8000)) {
    MoveFocus(*w, msg.hwnd, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
    return true;
  }
  return false;
}

void DispatchOne(MSG& msg) {
  if (PreTranslate(msg)) return;
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
}

}  // namespace rt

using namespace rt;

// May be called more than once: the set-up runs the first time only, while the bindings are added
// on every call, a repeated name replacing the earlier function. The classes must be registered
// before any window is loaded.
void RuntimeStartup(const HandlerBinding* bindings, int count) {
  State& s = Runtime();
  if (!s.started) {
    InstallAllocationFailureHandler();
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    OleInitialize(nullptr);
    RegisterRuntimeClass(kFrameClass, FrameProc, IDC_ARROW);
    RegisterControlClasses();
    s.defaultFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    LoadDescriptions();
    s.started = true;
  }
  for (int i = 0; i < count; ++i) s.handlers[bindings[i].name] = bindings[i].handler;
}

bool DefineWindow(WindowId window, const std::string& utf8, std::string& error) {
  const int index = static_cast<int>(window);
  // An open window is refused because its instance and controls hold pointers into the stored
  // description.
  if (index < 0 || index >= kWindowCount || Runtime().windows[index]) {
    error = "window is open or unknown";
    return false;
  }
  // Parsed into a local first, so that a faulty text leaves the earlier description as it was.
  WindowDescription d;
  if (!ParseWindowDescription(utf8, d, error)) return false;
  Runtime().descriptions[index] = std::move(d);
  Runtime().described[index] = true;
  return true;
}

// Registering the same routine again has no effect, so it still runs once.
void RegisterExitRoutine(void (*routine)()) {
  for (auto r : Runtime().exitRoutines)
    if (r == routine) return;
  Runtime().exitRoutines.push_back(routine);
}

void RunExitRoutines() {
  State& s = Runtime();
  if (s.exitRan) return;
  // Set before the routines run, so that one which leads back here returns at once instead of
  // starting the list again.
  s.exitRan = true;
  for (auto r : s.exitRoutines) r();
}

bool LoadWindow(WindowId id, Optional<WindowId> owner, bool modal) {
  State& s = Runtime();
  const int index = static_cast<int>(id);
  if (index < 0 || index >= kWindowCount || !s.described[index]) return false;
  if (WindowInstance* open = s.windows[index].get()) {
    if (IsIconic(open->hwnd)) ShowWindow(open->hwnd, SW_RESTORE);
    else SetForegroundWindow(open->hwnd);
    return true;
  }
  const WindowDescription& d = s.descriptions[index];
  s.windows[index] = std::make_unique<WindowInstance>();
  WindowInstance* w = s.windows[index].get();
  w->id = id;
  w->desc = &d;
  w->background.reset(CreateSolidBrush(ToColorRef(d.backColor)));
  HWND ownerHwnd = nullptr;
  if (owner) {
    if (WindowInstance* o = Instance(*owner)) ownerHwnd = o->hwnd;
  }
  DWORD exStyle = d.topmost ? WS_EX_TOPMOST : 0;
  if (d.taskbar) exStyle |= WS_EX_APPWINDOW;
  w->hwnd = CreateWindowExA(exStyle, kFrameClass, d.caption.c_str(), FrameStyle(d), 0, 0, d.width, d.height,
                            ownerHwnd, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!w->hwnd) {
    s.windows[index].reset();
    return false;
  }
  HWND hwnd = w->hwnd;
  CentreOnScreen(hwnd);
  if (!d.icon.empty()) {
    // An ICON resource of the program, by name or number.
    const int number = TextToInt(d.icon);
    const char* name = number > 0 ? MAKEINTRESOURCEA(number) : d.icon.c_str();
    HINSTANCE self = GetModuleHandleA(nullptr);
    w->bigIcon.reset(static_cast<HICON>(LoadImageA(self, name, IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                                   GetSystemMetrics(SM_CYICON), 0)));
    w->smallIcon.reset(static_cast<HICON>(LoadImageA(self, name, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                     GetSystemMetrics(SM_CYSMICON), 0)));
    if (w->bigIcon.get()) SendMessageA(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(w->bigIcon.get()));
    if (w->smallIcon.get()) SendMessageA(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(w->smallIcon.get()));
  }
  if (!BuildControls(*w)) {
    DestroyWindow(hwnd);
    return false;
  }
  // Events are on from here: created, moved and resized, each only while the window
  // still exists (a handler may close it).
  GetWindowRect(hwnd, &w->lastRect);
  w->eventsOn = true;
  Raise(d.events, Event::Created);
  if (!IsWindow(hwnd) || !InstanceOf(hwnd)) return true;
  Raise(d.events, Event::Moved);
  if (!IsWindow(hwnd) || !InstanceOf(hwnd)) return true;
  Raise(d.events, Event::Resized);
  if (!IsWindow(hwnd) || !InstanceOf(hwnd)) return true;
  if (modal) {
    EnumThreadWindows(GetCurrentThreadId(), DisableForModal, reinterpret_cast<LPARAM>(w));
  }
  if (d.visible || modal) ShowWindow(hwnd, SW_SHOW);
  if (!modal) return true;
  // The modal window's own loop: dispatch until it is gone, leaving a quit message for
  // the outer loop.
  MSG msg;
  while (IsWindow(hwnd) && InstanceOf(hwnd)) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (got < 0) break;
    DispatchOne(msg);
  }
  return true;
}

void LoadStartupWindow(WindowId window) {
  if (!LoadWindow(window, {}, false)) FatalRuntimeError(0, "载入启动窗口失败");
}

void RunMessageLoop() {
  // With no window open, for instance when the start-up window closed itself in its "created"
  // handler, there is nothing to wait for and the program can go straight on to its end.
  if (OpenWindowCount() == 0) return;
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchOne(msg);
}

// Handles what is waiting and returns without blocking. Handlers run inside this call, so the
// caller's window may be gone afterwards.
void DoEvents() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
    if (msg.message == WM_QUIT) return;  // stays queued for the loop that ends on it
    // The queue can change between the two calls, since PeekMessage also delivers messages sent
    // from other threads. The removed message may thus differ from the one seen, and WM_QUIT is
    // tested again.
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) break;
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    DispatchOne(msg);
  }
}

void UnloadWindow(WindowId window) {
  // DestroyWindow sends WM_DESTROY and WM_NCDESTROY before it returns, so the instance is already
  // freed by then.
  if (WindowInstance* w = Instance(window)) DestroyWindow(w->hwnd);
}

bool IsWindowOpen(WindowId window) { return Instance(window) != nullptr; }

HWND WindowHandle(WindowId window) {
  WindowInstance* w = Instance(window);
  return w ? w->hwnd : nullptr;
}

// The outer width, frame included. A closed window gives 0, as the rectangle stays zero-filled.
int GetWindowWidth(WindowId window) {
  RECT rc{};
  if (WindowInstance* w = Instance(window)) GetWindowRect(w->hwnd, &rc);
  return rc.right - rc.left;
}

int GetWindowHeight(WindowId window) {
  RECT rc{};
  if (WindowInstance* w = Instance(window)) GetWindowRect(w->hwnd, &rc);
  return rc.bottom - rc.top;
}

// Shows the menu at the mouse pointer and waits until it closes. The choice is only posted, so
// menuCommands has to outlive this call; it is cleared when the next menu opens.
void PopupMenu(WindowId window, const Text& caption) {
  WindowInstance* w = Instance(window);
  if (!w) FatalRuntimeError(0, Text("窗口未载入，无法弹出菜单：") + caption);
  const MenuDescription* menu = nullptr;
  for (const auto& m : w->desc->menus)
    if (m.caption == caption) menu = &m;
  if (!menu) FatalRuntimeError(0, Text("菜单不存在：") + caption);
  w->menuCommands.clear();
  UINT next = kFirstMenuCommand;
  struct Builder {
    WindowInstance* w;
    UINT* next;
    HMENU Build(const std::vector<MenuItemDescription>& items) {
      HMENU m = CreatePopupMenu();
      for (const auto& item : items) {
        if (item.isSeparator) {
          AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
        } else if (item.isSubmenu) {
          // With MF_POPUP the submenu belongs to its parent, so the single DestroyMenu below frees
          // the whole tree.
          AppendMenuA(m, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(Build(item.children)),
                      item.caption.c_str());
        } else {
          // The counter is shared by all levels, which keeps ids unique across submenus. Item A, a
          // submenu with B and C, then D get 1000, 1001, 1002 and 1003; separators use none.
          const UINT id = (*next)++;
          w->menuCommands[id] = item.handler;
          AppendMenuA(m, MF_STRING, id, item.caption.c_str());
        }
      }
      return m;
    }
  } builder{w, &next};
  HMENU popup = builder.Build(menu->items);
  POINT pt{};
  GetCursorPos(&pt);
  // Kept apart from w, because messages are dispatched while the menu is up and a handler may
  // destroy the window and its instance.
  HWND hwnd = w->hwnd;
  // Unless its owner is in the foreground, a pop-up menu does not close when the user clicks
  // elsewhere.
  SetForegroundWindow(hwnd);
  // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND; 0 means the
  // menu was dismissed.
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                                                       pt.x + 3, pt.y + 3, 0, hwnd, nullptr));
  DestroyMenu(popup);
  // The chosen item's handler runs from the message loop, after the menu has closed.
  if (chosen != 0 && IsWindow(hwnd)) PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  else PostMessageA(hwnd, WM_NULL, 0, 0);
}

}  // namespace tarvik
