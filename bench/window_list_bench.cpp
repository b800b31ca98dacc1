// The window list's two jobs against the floor, in one run:
// - the refresh (RefreshWindowInfo, which a change of the handle edit box runs) of the
//   first leaf of a crowd of 100, 1,000 and 5,000 descendants;
// - the release of the probe (the whole OnDetectorReleased, as the button coming up runs
//   it) over the rows of the crowds of 100 and 1,000 descendants. Before each release
//   the probe is left as a real drag leaves it: the leaf written into the handle edit
//   box as the tick writes it (the list refilled), its frame on the screen, the probe
//   holding the mouse with its pointer set and its timer running.
// The floor is a loop written from the Win32 API alone that makes the least calls giving
// the same cells and writes them into a list view of its own: for the refresh the
// snapshot, the inspected window's facts, its parents, one enumeration of the root
// owner's descendants and per row class, title, process ID, rectangle and visibility;
// for the release the end of the drag (capture and timer let go), the least repaint
// that wipes the frame (every window marked, one RedrawWindow), then one process
// snapshot, one enumeration of the top-level windows and one path query per distinct
// process. Both lists are compared cell for cell, and the preview's pixels with the
// floor's, before any time counts. Between two timed calls every window is left to
// finish its repaint, so that none is still painting when the next call starts.
//
// Runs the fixture's "crowd" scenario (fixture.exe beside this program) and opens
// MainWindow in this process. Prints each size, both times (medians) and their ratio.
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "inspector/globals.h"
#include "inspector/main_window.h"
#include "inspector/probe.h"
#include "inspector/window_list.h"
#include "support/fixture_client.h"
#include "support/main_window_session.h"
#include "system/waits.h"
#include "system/runtime.h"

using namespace tarvik;

namespace {

// Milliseconds from the performance counter. Its frequency is fixed while the system runs, so the
// static reads it once, on the first call.
double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// Sorts its own copy, so the caller's samples keep their order. The vector must not be empty: with
// no samples the index would be out of range. With 21 samples it returns element 10, the exact
// middle.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

using Cells = std::vector<std::vector<std::string>>;

// ---- the floor: Win32 alone ----

constexpr int kColumns = 10;
// A window already known to be hung fails at once instead of using up the timeout, and this thread
// takes no other sent messages while it waits.
constexpr UINT kFlags = SMTO_ABORTIFHUNG | SMTO_BLOCK;
// The limit holds for each message, not for each row: a long title takes three messages, so it can
// take up to three times this.
constexpr UINT kAnswerMs = 250;

// A report list view of ten columns in a window of its own, beside MainWindow.
class FloorList {
 public:
  FloorList() {
    frame_ = CreateWindowExA(0, "STATIC", "floor", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 640, nullptr, nullptr, nullptr,
                             nullptr);
    list_ = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, 0, 0, 1195, 421,
                            frame_, nullptr, nullptr, nullptr);
    preview_ = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_BITMAP, 0, 420, 601, 200, frame_, nullptr,
                               nullptr, nullptr);
    SendMessageA(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
    for (int c = 0; c < kColumns; ++c) {
      LVCOLUMNA column{};
      column.mask = LVCF_WIDTH | LVCF_TEXT;
      column.cx = 100;
      column.pszText = const_cast<char*>("");
      SendMessageA(list_, LVM_INSERTCOLUMNA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
    }
  }
  ~FloorList() {
    if (HGDIOBJ old = reinterpret_cast<HGDIOBJ>(SendMessageA(preview_, STM_SETIMAGE, IMAGE_BITMAP, 0)))
      DeleteObject(old);
    DestroyWindow(frame_);
  }
  HWND frame() const { return frame_; }
  HWND list() const { return list_; }
  HWND preview() const { return preview_; }

 private:
  HWND frame_, list_, preview_;
};

// The row must already exist, since this message only sets text. The list view copies the text, so
// callers may pass temporaries, and it does not write through the pointer, which makes the
// const_cast acceptable.
void SetCell(HWND list, int row, int column, const std::string& text) {
  LVITEMA item{};
  item.iSubItem = column;
  item.pszText = const_cast<char*>(text.c_str());
  SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// Creates the row that SetCell then fills. Column 0 holds the number counted from one, so row 0
// reads "1".
int InsertRow(HWND list, int row) {
  const std::string number = std::to_string(row + 1);
  LVITEMA item{};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.pszText = const_cast<char*>(number.c_str());
  return static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

// Text beyond 4095 bytes is cut. Both lists are read through here, so the cut falls alike on both.
// The buffer is then trimmed to its terminator, as otherwise the padding zeros would count in the
// comparison.
std::string GetCell(HWND list, int row, int column) {
  std::string buf(4096, '\0');
  LVITEMA item{};
  item.iSubItem = column;
  item.pszText = &buf[0];
  item.cchTextMax = static_cast<int>(buf.size());
  SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

// One message: the crowd's longest title (702 bytes) fits, and the cells are compared.
std::string FloorTitle(HWND window) {
  char buf[4096] = {};
  DWORD_PTR n = 0;
  if (!SendMessageTimeoutA(window, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf), kFlags, kAnswerMs, &n))
    return std::string();
  buf[sizeof buf - 1] = '\0';
  return std::string(buf);
}

std::string FloorClass(HWND window) {
  char buf[259] = {};
  return GetClassNameA(window, buf, sizeof buf) > 0 ? std::string(buf) : std::string();
}

// A rectangle from (10, 20) to (110, 70) gives "100 x 50".
std::string FloorSize(const RECT& rc) {
  return std::to_string(rc.right - rc.left) + " x " + std::to_string(rc.bottom - rc.top);
}

// Takes the visibility as an argument, so that FloorRefresh can work it out from the parent
// instead of asking the system for each descendant.
const char* FloorState(bool shown) { return shown ? WindowListRow::kShown : WindowListRow::kHidden; }

// The preview: the window printed into a bitmap, its pixels read out as the snapshot's
// bytes, and the bitmap shown.
std::vector<unsigned char> FloorSnapshot(HWND window, HWND preview) {
  std::vector<unsigned char> pixels;
  DWORD_PTR unused = 0;
  // PrintWindow has no timeout and would wait on a window that does not answer, so an empty
  // message tests it first. On failure the result is empty and the preview keeps its old bitmap.
  if (!SendMessageTimeoutA(window, WM_NULL, 0, 0, kFlags, kAnswerMs, &unused)) return pixels;
  RECT rc{};
  GetWindowRect(window, &rc);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  // Made from the screen's context, because a new memory context holds a one-pixel monochrome
  // bitmap and a bitmap compatible with it would be monochrome too.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, rc.right - rc.left, rc.bottom - rc.top);
  HGDIOBJ old = SelectObject(memory, bitmap);
  PrintWindow(window, memory, 0);
  // The bitmap must be out of the context before GetDIBits reads it and before the static control
  // takes it.
  SelectObject(memory, old);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = rc.right - rc.left;
  header.biHeight = rc.bottom - rc.top;
  header.biPlanes = 1;
  header.biBitCount = 32;
  // At 32 bits a pixel each row is a multiple of four bytes and needs no padding: 100 x 50 takes
  // 20000 bytes. The positive height makes the rows run from the bottom up.
  pixels.resize(static_cast<std::size_t>(header.biWidth) * 4 * static_cast<std::size_t>(header.biHeight));
  GetDIBits(memory, bitmap, 0, static_cast<UINT>(header.biHeight), pixels.data(),
            reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  // The control returns the bitmap it showed before, which is ours to delete; otherwise every
  // refresh would leak one.
  if (HGDIOBJ previous = reinterpret_cast<HGDIOBJ>(
          SendMessageA(preview, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap))))
    DeleteObject(previous);
  return pixels;
}

// Walks a fresh process snapshot up to the matching ID and gives an empty name if there is none.
// Each call pays for a whole snapshot, so the refresh calls it for the first row alone.
std::string FloorProcessName(DWORD processId) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  std::string name;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
    if (entry.th32ProcessID == processId) {
      name = entry.szExeFile;
      break;
    }
  CloseHandle(snapshot);
  return name;
}

// The first module of a process is its executable. If the snapshot or its first entry cannot be
// had, the path is empty.
std::string FloorSnapshotPath(DWORD processId) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
  if (snapshot == INVALID_HANDLE_VALUE) return std::string();
  MODULEENTRY32 entry{};
  entry.dwSize = sizeof entry;
  Module32First(snapshot, &entry);
  CloseHandle(snapshot);
  std::string path = entry.szExePath;
  // The prefix is 11 characters long and the backslash after it is kept: with SystemRoot set to
  // C:\WINDOWS, \SystemRoot\System32\smss.exe becomes C:\WINDOWS\System32\smss.exe.
  if (path.compare(0, 11, "\\SystemRoot") == 0) {
    char root[MAX_PATH] = {};
    GetEnvironmentVariableA("SystemRoot", root, sizeof root);
    return root + path.substr(11);
  }
  return path.compare(0, 4, "\\??\\") == 0 ? path.substr(4) : path;
}

// The release's way to a path, through the module list rather than a snapshot. Only the first
// handle is used, so a process with more than 64 modules does no harm. A process that cannot be
// opened gives an empty path.
std::string FloorModulePath(DWORD processId) {
  std::string path;
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
  if (!process) return path;
  HMODULE modules[64];
  DWORD needed = 0;
  char name[MAX_PATH + 1] = {};
  if (EnumProcessModulesEx(process, modules, sizeof modules, &needed, LIST_MODULES_ALL) &&
      GetModuleFileNameExA(process, modules[0], name, 256))
    path = name;
  CloseHandle(process);
  // Removes the prefix wherever it occurs, unlike FloorSnapshotPath, which strips it at the front
  // only. Each pass shortens the path, so the loop ends.
  for (std::size_t at; (at = path.find("\\??\\")) != std::string::npos;) path.erase(at, 4);
  return path;
}

// A parent's or descendant's row. Columns 5 and 7, the process name and path, stay empty here;
// FloorRelease writes them later.
void FloorRow(HWND list, int row, HWND window, const char* relation, bool shown) {
  InsertRow(list, row);
  SetCell(list, row, 1, std::to_string(static_cast<int>(reinterpret_cast<INT_PTR>(window))));
  SetCell(list, row, 2, relation);
  SetCell(list, row, 3, FloorClass(window));
  SetCell(list, row, 4, FloorTitle(window));
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  SetCell(list, row, 6, std::to_string(processId));
  RECT rc{};
  GetWindowRect(window, &rc);
  SetCell(list, row, 8, FloorSize(rc));
  SetCell(list, row, 9, FloorState(shown));
}

// Rebuilds the list in a fixed order: the window itself, its parents from the nearest outwards,
// then the root owner's descendants. The comparison goes by row index, so this order matters.
// Returns the preview's pixels for SamePixels.
std::vector<unsigned char> FloorRefresh(HWND window, const FloorList& floor) {
  std::vector<unsigned char> pixels = FloorSnapshot(window, floor.preview());
  HWND list = floor.list();
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
  RECT rc{};
  GetWindowRect(window, &rc);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  int row = 0;
  InsertRow(list, row);
  SetCell(list, row, 1, std::to_string(static_cast<int>(reinterpret_cast<INT_PTR>(window))));
  SetCell(list, row, 2, WindowListRow::kOwnRelation);
  SetCell(list, row, 3, FloorClass(window));
  SetCell(list, row, 4, FloorTitle(window));
  SetCell(list, row, 5, FloorProcessName(processId));
  SetCell(list, row, 6, std::to_string(processId));
  SetCell(list, row, 7, FloorSnapshotPath(processId));
  SetCell(list, row, 8, FloorSize(rc));
  SetCell(list, row, 9, FloorState(IsWindowVisible(window) != 0));
  HWND parent = window;
  // The count is tested first, so at most kMaxParentRows parents are listed. GetParent gives the
  // owner for an owned popup, so the walk can pass from a window to its owner.
  for (int i = 0; i < kMaxParentRows && (parent = GetParent(parent)) != nullptr; ++i)
    FloorRow(list, ++row, parent, WindowListRow::kParentRelation, IsWindowVisible(parent) != 0);
  HWND root = GetAncestor(window, GA_ROOTOWNER);
  std::vector<HWND> descendants;
  // The enumeration goes through all levels but leaves out the root itself. A leaf inside this
  // tree therefore appears twice, in row 0 and again as a descendant.
  EnumChildWindows(
      root,
      [](HWND h, LPARAM out) WINAPI -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(out)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&descendants));
  // Parents come before their children: a child is shown when it has the visible style
  // and its parent is shown.
  std::unordered_map<HWND, bool> shown{{root, IsWindowVisible(root) != 0}};
  for (HWND h : descendants) {
    bool visible = false;
    if (GetWindowLongA(h, GWL_STYLE) & WS_VISIBLE) {
      auto p = shown.find(GetAncestor(h, GA_PARENT));
      // One lookup replaces a walk up all the ancestors: a child with the visible style under a
      // hidden parent finds false and counts as hidden. If the parent was not recorded, the system
      // is asked instead.
      visible = p != shown.end() ? p->second : IsWindowVisible(h) != 0;
    }
    // Stored for hidden windows as well, since their children look it up when their turn comes.
    shown[h] = visible;
    FloorRow(list, ++row, h, WindowListRow::kDescendantRelation, visible);
  }
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  // Switching redraw back on does not repaint what changed meanwhile, so the list is invalidated
  // too.
  InvalidateRect(list, nullptr, TRUE);
  return pixels;
}

// Fills columns 5 and 7 of the rows that are already there, so FloorRefresh must have run before.
// Window handles are taken from column 1 and processes are asked for anew.
void FloorRelease(const FloorList& floor) {
  HWND list = floor.list();
  std::vector<HWND> topLevel;
  EnumWindows(
      [](HWND h, LPARAM out) WINAPI -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(out)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&topLevel));
  // Sorted for the binary search made for each row below.
  std::sort(topLevel.begin(), topLevel.end());
  std::unordered_map<DWORD, std::string> names;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
    names.emplace(entry.th32ProcessID, entry.szExeFile);
  CloseHandle(snapshot);
  std::unordered_map<DWORD, std::string> paths;
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  const int rows = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < rows; ++row) {
    // Reverses the decimal form written by the refresh: handle 0x000A0B2C is stored as 658220.
    // Window handles have 32 significant bits, so the signed int loses nothing.
    HWND window = reinterpret_cast<HWND>(static_cast<INT_PTR>(std::atoi(GetCell(list, row, 1).c_str())));
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    std::string name;
    // Only top-level windows get a process name. For a child the cell is set to empty, which also
    // clears the name that the refresh put in row 0 for the leaf.
    if (std::binary_search(topLevel.begin(), topLevel.end(), window)) name = names[processId];
    std::string path;
    if (processId > 0) {
      auto it = paths.find(processId);
      // A thousand rows of one process cost one query. An empty path is kept as well, so a process
      // that cannot be opened is not tried again.
      if (it == paths.end()) it = paths.emplace(processId, FloorModulePath(processId)).first;
      path = it->second;
    }
    SetCell(list, row, 5, name);
    SetCell(list, row, 7, path);
  }
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

constexpr UINT_PTR kFloorTimer = 1;

// The floor's drag as the button comes up: its window holds the mouse, its timer runs.
void FloorHold(const FloorList& floor) {
  SetCapture(floor.frame());
  SetTimer(floor.frame(), kFloorTimer, 1, nullptr);
}

void FloorReleaseWhole(const FloorList& floor) {
  ReleaseCapture();
  KillTimer(floor.frame(), kFloorTimer);
  RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  FloorRelease(floor);
}

// ---- the probe as a real drag leaves it ----

// The leaf inspected as the tick inspects it, and its frame drawn.
void InspectAsTheTickDoes(const Text& handle) {
  SetControlText(mainwin::HandleEdit, handle);
  HighlightWindowFromHandleEdit();
}

// The probe pressed: its pointer, the mouse held and the timer running, as
// OnDetectorPressed leaves them.
void HoldProbe() {
  SetControlMousePointer(mainwin::Detector, LoadResourceBytes(kDetectorCursorResource));
  CaptureMouse(GetUnitHwnd(mainwin::Detector));
  SetTimerInterval(mainwin::DetectorTimer, 1);
}

// Every window, ours and the fixture's, done with the repaint the last call asked for,
// and no helper of ours still waiting on one.
void Settle() {
  DoEvents();
  RedrawWindow(GetDesktopWindow(), nullptr, nullptr, RDW_ERASENOW | RDW_UPDATENOW | RDW_ALLCHILDREN);
  while (UnfinishedBoundedCalls() > 0) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    DoEvents();
  }
  DoEvents();
}

// ---- comparing ----

Cells ListCells(HWND list) {
  Cells cells(static_cast<std::size_t>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)));
  for (std::size_t r = 0; r < cells.size(); ++r)
    for (int c = 0; c < kColumns; ++c) cells[r].push_back(GetCell(list, static_cast<int>(r), c));
  return cells;
}

// Stops at the first difference and prints it. The row counts are compared first, so that the same
// index is valid in both lists. Rows are printed counting from zero, one less than column 0 shows.
bool SameCells(const char* job, HWND ours, HWND floor) {
  const Cells a = ListCells(ours), b = ListCells(floor);
  if (a.size() != b.size()) {
    std::printf("%s: %u rows, the floor %u\n", job, static_cast<unsigned>(a.size()), static_cast<unsigned>(b.size()));
    return false;
  }
  for (std::size_t r = 0; r < a.size(); ++r)
    for (int c = 0; c < kColumns; ++c)
      if (a[r][c] != b[r][c]) {
        std::printf("%s: row %u column %d is '%s', the floor's '%s'\n", job, static_cast<unsigned>(r), c,
                    a[r][c].c_str(), b[r][c].c_str());
        return false;
      }
  return true;
}

// Reads the global left by the program's last refresh, so that refresh must have been of the same
// window as the floor's.
bool SamePixels(const std::vector<unsigned char>& floor) {
  const ByteSet& ours = WindowSnapshotBmp;
  // A BMP file has 14 bytes of file header and 40 of info header before the pixels, with the bit
  // count at byte 28. For 100 x 50 pixels, 20054 bytes stand against 20000. The size tests come
  // first, so memcmp stays inside both buffers.
  if (ours.size() < 54 || ours[28] != 32 || ours.size() - 54 != floor.size() ||
      std::memcmp(ours.data() + 54, floor.data(), floor.size()) != 0) {
    std::printf("the preview's pixels differ from the floor's\n");
    return false;
  }
  return true;
}

// One line of the result; both times are medians in milliseconds.
struct Figures {
  int descendants;
  int rows;
  double ours;
  double floor;
};

// A ratio above one means that the program takes longer than the floor: 30 ms against 20 ms prints
// 1.50.
void Print(const char* job, const Figures& f) {
  std::printf("%-8s %6d descendants %6d rows   Tarvik %9.2f ms   floor %9.2f ms   ratio %5.2f\n", job, f.descendants,
              f.rows, f.ours, f.floor, f.ours / f.floor);
}

}  // namespace

int main() {
  testsupport::MainWindowSession session;
  if (!session.opened()) {
    std::printf("MainWindow did not open\n");
    return 1;
  }
  FloorList floor;
  HWND ourList = ControlHandle(mainwin::WindowList);
  struct Size {
    int descendants;
    int rounds;
    bool release;
  };
  const Size sizes[] = {{100, 21, true}, {1000, 11, true}, {5000, 5, false}};
  std::vector<Figures> refreshes, releases;
  bool same = true;
  for (const Size& size : sizes) {
    testsupport::FixtureProcess fx("crowd", {std::to_string(size.descendants)}, 120000);
    if (!fx.ready()) {
      std::printf("the fixture did not start\n");
      return 1;
    }
    HWND leaf = fx.window("leaf");
    const Text handle = ToText(static_cast<int>(reinterpret_cast<INT_PTR>(leaf)));
    // Once each before the clock runs, and the two lists compared, once the crowd has
    // painted: a thread still busy painting its new windows answers late, and the
    // refresh rightly charges it.
    Settle();
    SetControlText(mainwin::HandleEdit, handle);
    same = SamePixels(FloorRefresh(leaf, floor)) && SameCells("refresh", ourList, floor.list()) && same;
    std::vector<double> ours, bare;
    for (int i = 0; i < size.rounds; ++i) {
      // Alternated, so that whatever else the machine does weighs on both alike.
      DoEvents();
      double t = Now();
      SetControlText(mainwin::HandleEdit, handle);
      ours.push_back(Now() - t);
      DoEvents();
      t = Now();
      FloorRefresh(leaf, floor);
      bare.push_back(Now() - t);
    }
    refreshes.push_back({size.descendants, session.rows(), Median(ours), Median(bare)});
    if (!size.release) continue;
    // The release: once each before the clock runs, and the two lists compared.
    InspectAsTheTickDoes(handle);
    FloorRefresh(leaf, floor);
    Settle();
    HoldProbe();
    OnDetectorReleased(EventArgs());
    FloorHold(floor);
    FloorReleaseWhole(floor);
    same = SameCells("release", ourList, floor.list()) && same;
    ours.clear();
    bare.clear();
    for (int i = 0; i < size.rounds; ++i) {
      InspectAsTheTickDoes(handle);
      Settle();
      HoldProbe();
      double t = Now();
      OnDetectorReleased(EventArgs());
      ours.push_back(Now() - t);
      FloorRefresh(leaf, floor);
      Settle();
      FloorHold(floor);
      t = Now();
      FloorReleaseWhole(floor);
      bare.push_back(Now() - t);
    }
    releases.push_back({size.descendants, session.rows(), Median(ours), Median(bare)});
  }
  std::printf("cells: %s\n", same ? "the same in both lists" : "DIFFERENT");
  for (const Figures& f : refreshes) Print("refresh", f);
  for (const Figures& f : releases) Print("release", f);
  return same ? 0 : 1;
}
