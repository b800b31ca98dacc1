// The process manager window against real processes: the fixture's processes and the
// system's own under Wine.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/process_test_support.h"
#include "inspector/main_window.h"
#include "processes/process_actions.h"
#include "processes/process_list.h"
#include "support/clipboard.h"
#include "support/files.h"
#include "support/fixture_client.h"
#include "support/gui_driver.h"
#include "system/handles.h"

using namespace tarvik;
using namespace proctest;
using namespace tarvik::ProcessListRow;
using testsupport::ClipboardText;
using testsupport::FixtureProcess;
using testsupport::HandleText;
using testsupport::PumpUntil;

namespace {

const Ctl& List() { return procwin::ProcessList; }

class ProcessManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::StartProgramRuntime(); }
  void TearDown() override {
    CloseAllWindows();
    ShellOpenAddress = savedOpen_;
    ShellSelectInFolder = savedSelect_;
  }
  void Open() { ASSERT_TRUE(LoadWindow(WindowId::ProcessManager, {}, false)); }
  int RowOf(DWORD pid) { return RowWith(List(), kProcessId, Decimal(pid)); }

 private:
  OpenAddressCall savedOpen_ = ShellOpenAddress;
  SelectInFolderCall savedSelect_ = ShellSelectInFolder;
};

Text Upper(Text s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// A copy of a program of ours under another name, started as its own process.
class CopiedProgram {
 public:
  CopiedProgram(const Text& source, const Text& folder, const Text& name)
      : path_(Copy(source, folder, name)), child_("\"" + path_ + "\"") {
    if (child_.started()) WaitForInputIdle(child_.process(), 10000);
  }
  ~CopiedProgram() {
    child_.End(0);
    DeleteFileA(path_.c_str());
  }
  DWORD pid() const { return child_.pid(); }
  const Text& path() const { return path_; }

 private:
  static Text Copy(const Text& source, const Text& folder, const Text& name) {
    CreateDirectoryA(folder.c_str(), nullptr);
    const Text path = folder + "\\" + name;
    CopyFileA((testsupport::ProgramFolder() + source).c_str(), path.c_str(), FALSE);
    return path;
  }
  Text path_;
  testsupport::ChildProcess child_;
};

}  // namespace

TEST_F(ProcessManagerTest, ListsProcessesWithTopLevelWindowsAndTheirRootWindow) {
  const std::string longTitle = "Fixture owner root " + std::string(300, 'x');
  FixtureProcess owned("proc_owned", {longTitle});
  FixtureProcess hidden("proc_hidden");
  FixtureProcess messageOnly("proc_message_only");
  ASSERT_TRUE(owned.ready() && hidden.ready() && messageOnly.ready());
  ASSERT_TRUE(PumpUntil([&] { return ThreadCountNow(owned.pid()) == 3; }));
  Open();

  const int rows = ListViewItemCount(List());
  ASSERT_GT(rows, 0);
  for (int r = 0; r < rows; ++r) {
    EXPECT_EQ(ToText(r + 1), ListViewGetItemText(List(), r, kNumber));
    const Text id = ListViewGetItemText(List(), r, kProcessId);
    EXPECT_NE("0", id) << "the idle process is never listed";
    // Every row's window is the one the lookup of a single process finds.
    EXPECT_EQ(HandleText(FindProcessRootWindow(TextToInt(id))), ListViewGetItemText(List(), r, kWindowHandle)) << id;
  }

  const int row = RowOf(owned.pid());
  ASSERT_GE(row, 0);
  const auto cells = Row(List(), row, kColumnCount);
  EXPECT_EQ("fixture.exe", cells[kProcessName]);
  EXPECT_EQ(Decimal(GetCurrentProcessId()), cells[kParentProcessId]);
  // The first window in Z order is owned; the row shows the root of its owner chain,
  // made by another thread than the owned windows.
  EXPECT_EQ(HandleText(owned.window("root")), cells[kWindowHandle]);
  EXPECT_EQ(owned.value("root_thread"), cells[kThreadId]);
  EXPECT_NE(owned.value("main_thread"), cells[kThreadId]);
  EXPECT_EQ(longTitle.substr(0, 254), cells[kWindowTitle]);
  EXPECT_EQ("FixtureOwnerRoot", cells[kClassName]);
  EXPECT_EQ("3", cells[kThreadCount]);
  EXPECT_EQ(Upper(testsupport::ProgramFolder() + "fixture.exe"), cells[kProcessPath]);
  EXPECT_EQ("", cells[kProductName]);  // fixture.exe has no version resource
  EXPECT_EQ("", cells[kFileDescription]);
  EXPECT_EQ("", cells[kCompanyName]);

  // Hidden windows count; a message-only window is no top-level window.
  const int hiddenRow = RowOf(hidden.pid());
  ASSERT_GE(hiddenRow, 0);
  const Text hiddenWindow = ListViewGetItemText(List(), hiddenRow, kWindowHandle);
  EXPECT_TRUE(hiddenWindow == HandleText(hidden.window("first")) || hiddenWindow == HandleText(hidden.window("second")));
  EXPECT_EQ(-1, RowOf(messageOnly.pid()));

  // The test program's own row: its window is the process manager, its file has our
  // version resource.
  const auto own = Row(List(), RowOf(GetCurrentProcessId()), kColumnCount);
  EXPECT_EQ(HandleText(WindowHandle(WindowId::ProcessManager)), own[kWindowHandle]);
  EXPECT_EQ(" Quelbor 1.0.0", own[kWindowTitle]);
  EXPECT_EQ("Tarvik", own[kProductName]);
  EXPECT_EQ("Tarvik window and process inspector", own[kFileDescription]);
  EXPECT_EQ("Tarvik developers", own[kCompanyName]);

  // Laid out to the outer size at creation.
  EXPECT_EQ(GetWindowWidth(WindowId::ProcessManager) - 16, GetControlWidth(List()));
  EXPECT_EQ(GetWindowHeight(WindowId::ProcessManager) - 38, GetControlHeight(List()));
  SetWindowPos(WindowHandle(WindowId::ProcessManager), nullptr, 0, 0, 900, 500, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(884, GetControlWidth(List()));
  EXPECT_EQ(462, GetControlHeight(List()));
}

TEST_F(ProcessManagerTest, SessionManagerNameGetsTheFixedPath) {
  // Tarvik.exe has a version resource; under the name smss.exe its row must take the
  // version texts from the fixed path instead, which has none here.
  CopiedProgram exact("Tarvik.exe", testsupport::TempPath("tarvik-procs-a"), "smss.exe");
  CopiedProgram otherCase("Tarvik.exe", testsupport::TempPath("tarvik-procs-b"), "SMSS.exe");
  ASSERT_NE(0u, exact.pid());
  ASSERT_NE(0u, otherCase.pid());
  ASSERT_TRUE(PumpUntil([&] { return FindProcessRootWindow(exact.pid()) && FindProcessRootWindow(otherCase.pid()); }));
  Open();
  const auto fixed = Row(List(), RowOf(exact.pid()), kColumnCount);
  EXPECT_EQ("smss.exe", fixed[kProcessName]);
  EXPECT_EQ("C:\\WINDOWS\\SYSTEM32\\SMSS.EXE", fixed[kProcessPath]);
  FileVersionInfo fixedVersion;
  ReadFileVersionInfo("C:\\WINDOWS\\system32\\smss.exe", fixedVersion);
  EXPECT_EQ(fixedVersion[FileVersionInfo::kProductName], fixed[kProductName]);
  EXPECT_EQ(fixedVersion[FileVersionInfo::kFileDescription], fixed[kFileDescription]);
  EXPECT_EQ(fixedVersion[FileVersionInfo::kCompanyName], fixed[kCompanyName]);

  const auto own = Row(List(), RowOf(otherCase.pid()), kColumnCount);
  EXPECT_EQ("SMSS.exe", own[kProcessName]);
  EXPECT_EQ(Upper(otherCase.path()), own[kProcessPath]);
  EXPECT_EQ("Tarvik", own[kProductName]);
  EXPECT_EQ("Tarvik developers", own[kCompanyName]);
}

TEST_F(ProcessManagerTest, OpensFromTheMainWindowAndOnlyOnce) {
  ASSERT_TRUE(LoadWindow(WindowId::Main, {}, false));
  HWND label = ControlHandle(mainwin::ProcessManagerLabel);
  RECT rc;
  GetWindowRect(label, &rc);
  SetForegroundWindow(WindowHandle(WindowId::Main));
  SetCursorPos((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  INPUT clicks[2] = {};
  clicks[0].type = clicks[1].type = INPUT_MOUSE;
  clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, clicks, sizeof(INPUT));
  ASSERT_TRUE(PumpUntil([] { return IsWindowOpen(WindowId::ProcessManager); }));
  HWND manager = WindowHandle(WindowId::ProcessManager);
  ASSERT_GT(ListViewItemCount(List()), 0);

  // Asking again, by the picture this time, only brings the open window forward.
  ListViewSetItemText(List(), 0, kProcessName, "marker");
  SetForegroundWindow(WindowHandle(WindowId::Main));
  OnProcessManagerIconPressed(EventArgs());
  EXPECT_EQ(manager, WindowHandle(WindowId::ProcessManager));
  EXPECT_EQ("marker", ListViewGetItemText(List(), 0, kProcessName));
  EXPECT_EQ(manager, GetForegroundWindow());
}

TEST_F(ProcessManagerTest, PopupMenuRefreshesAndCopiesTheThreadIdCell) {
  Open();
  HWND list = ControlHandle(List());
  ASSERT_TRUE(testsupport::BringToFront(WindowHandle(WindowId::ProcessManager)));
  ListViewSetItemText(List(), 0, kProcessName, "marker");

  // Right-clicks the first row at x, then picks a menu item with the keyboard from a
  // helper thread while the menu's own loop runs here. True once the menu has gone. Two
  // clicks at one spot would make a double-click, which opens no menu.
  auto choose = [&](int x, WORD key) {
    RECT item{LVIR_BOUNDS, 0, 0, 0};
    SendMessageA(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    POINT p{item.left + x, (item.top + item.bottom) / 2};
    ClientToScreen(list, &p);
    SetCursorPos(p.x, p.y);
    std::atomic<bool> pressed{false};
    std::thread driver([key, &pressed] {
      testsupport::PollUntil([] { return testsupport::OwnPopupMenu() != nullptr; });
      testsupport::PressKey(key);
      testsupport::PressKey(VK_RETURN);
      pressed = true;
    });
    testsupport::MouseButton(MOUSEEVENTF_RIGHTDOWN);
    testsupport::MouseButton(MOUSEEVENTF_RIGHTUP);
    const bool closed = PumpUntil([&] { return pressed && !testsupport::OwnPopupMenu(); });
    driver.join();
    return closed;
  };

  ASSERT_TRUE(choose(20, VK_DOWN));  // the first item: refresh
  EXPECT_TRUE(PumpUntil([] { return ListViewGetItemText(List(), 0, kProcessName) != "marker"; }));

  SetClipboardText("before");
  ASSERT_TRUE(choose(60, VK_UP));  // the last item: copy the thread ID cell of the right-clicked row
  EXPECT_TRUE(PumpUntil([] { return ClipboardText() != "before"; }));
  ASSERT_EQ(0, ListViewSelectedIndex(List()));
  EXPECT_EQ(ListViewGetItemText(List(), 0, kThreadId), ClipboardText());
  EXPECT_NE(ListViewGetItemText(List(), 0, kWindowHandle), ClipboardText());
}

TEST_F(ProcessManagerTest, EndProcessEndsTheSelectedOneAndRefills) {
  FixtureProcess fx("proc_threads", {"1"});
  ASSERT_TRUE(fx.ready());
  Open();
  const int row = RowOf(fx.pid());
  ASSERT_GE(row, 0);
  ListViewSelectRow(List(), row);
  ListViewSetItemText(List(), 0, kProcessName, "marker");
  OnProcessMenuEndProcess(EventArgs());
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(fx.process(), 5000));
  DWORD code = 1;
  GetExitCodeProcess(fx.process(), &code);
  EXPECT_EQ(0u, code);
  // Refilled at once: the marker is gone and nothing is selected.
  EXPECT_NE("marker", ListViewGetItemText(List(), 0, kProcessName));
  EXPECT_EQ(-1, ListViewSelectedIndex(List()));
}

TEST_F(ProcessManagerTest, EndProcessWithoutSelectionReportsFailureAndKeepsTheList) {
  Open();
  ListViewSelectRow(List(), -1);
  ListViewSetItemText(List(), 0, kProcessName, "marker");
  MessageBoxAnswerer answer;
  OnProcessMenuEndProcess(EventArgs());
  EXPECT_EQ("进程结束失败", answer.Join());
  EXPECT_EQ("信息：", answer.title());
  EXPECT_EQ("marker", ListViewGetItemText(List(), 0, kProcessName));
}

TEST_F(ProcessManagerTest, PauseAndResumeChangeEveryThreadsSuspendCount) {
  FixtureProcess fx("proc_threads", {"2"});
  ASSERT_TRUE(fx.ready());
  Open();
  ListViewSelectRow(List(), RowOf(fx.pid()));
  const DWORD threads[] = {fx.number("main_thread"), fx.number("worker1"), fx.number("worker2")};
  OnProcessMenuPauseProcess(EventArgs());
  for (DWORD t : threads) EXPECT_EQ(1, SuspendCountOf(t)) << t;
  OnProcessMenuResumeProcess(EventArgs());
  for (DWORD t : threads) EXPECT_EQ(0, SuspendCountOf(t)) << t;
}

TEST_F(ProcessManagerTest, PauseResumeAndEndAskOnlyForTheRightsTheyNeed) {
  FixtureProcess fx("proc_threads", {"1"});
  ASSERT_TRUE(fx.ready());
  // Enough to be listed and acted on, not all access.
  ASSERT_TRUE(RestrictProcessRights(fx.process(), SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_VM_READ |
                                                      PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_SUSPEND_RESUME |
                                                      PROCESS_TERMINATE));
  Open();
  ListViewSelectRow(List(), RowOf(fx.pid()));
  const DWORD threads[] = {fx.number("main_thread"), fx.number("worker1")};
  OnProcessMenuPauseProcess(EventArgs());
  for (DWORD t : threads) EXPECT_EQ(1, SuspendCountOf(t)) << t;
  OnProcessMenuResumeProcess(EventArgs());
  for (DWORD t : threads) EXPECT_EQ(0, SuspendCountOf(t)) << t;
  MessageBoxAnswerer box;
  OnProcessMenuEndProcess(EventArgs());
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(fx.process(), 5000));
  EXPECT_EQ("", box.Stop());
}

TEST_F(ProcessManagerTest, ActionsOnARowWhoseIdNowNamesAnotherProcessDoNothingAndRefill) {
  const struct {
    const char* name;
    Handler action;
  } actions[] = {{"end", OnProcessMenuEndProcess},
                 {"pause", OnProcessMenuPauseProcess},
                 {"resume", OnProcessMenuResumeProcess}};
  FixtureProcess later("proc_threads", {"1"});
  ASSERT_TRUE(later.ready());
  const UniqueHandle laterThread(OpenThread(THREAD_SUSPEND_RESUME, FALSE, later.number("main_thread")));
  ASSERT_TRUE(laterThread);
  // Suspended once beforehand, so that a resume that reached it would show.
  SuspendThread(laterThread.get());
  Open();
  for (const auto& a : actions) {
    SCOPED_TRACE(a.name);
    FixtureProcess earlier("proc_threads", {"1"});
    ASSERT_TRUE(earlier.ready());
    FillProcessList();
    const int row = RowOf(earlier.pid());
    ASSERT_GE(row, 0);
    const DWORD earlierId = earlier.pid();
    earlier.End();
    // The system has given the ended process's ID to a later one: the row's ID cell
    // names that process now.
    ListViewSetItemText(List(), row, kProcessId, Decimal(later.pid()));
    ListViewSelectRow(List(), row);
    ListViewSetItemText(List(), 0, kProcessName, "marker");
    MessageBoxAnswerer box;
    a.action(EventArgs());
    EXPECT_EQ("", box.Stop());
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(later.process(), 0));
    EXPECT_EQ(1, SuspendCountOf(later.number("main_thread")));
    EXPECT_EQ(0, SuspendCountOf(later.number("worker1")));
    // Refilled: the row of the ended process is gone, the later one has its own row.
    EXPECT_NE("marker", ListViewGetItemText(List(), 0, kProcessName));
    EXPECT_EQ(-1, ListViewSelectedIndex(List()));
    EXPECT_EQ(-1, RowOf(earlierId));
    EXPECT_GE(RowOf(later.pid()), 0);
  }
  ResumeThread(laterThread.get());
}

TEST_F(ProcessManagerTest, PausingTheProgramItselfIsRefused) {
  Open();
  const UniqueHandle stop(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  DWORD helper = 0;
  const UniqueHandle thread(CreateThread(
      nullptr, 0, [](void* e) WINAPI -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(e), INFINITE); },
      stop.get(), 0, &helper));
  ListViewSelectRow(List(), RowOf(GetCurrentProcessId()));
  OnProcessMenuPauseProcess(EventArgs());  // would freeze this very test if it acted
  EXPECT_EQ(0, SuspendCountOf(helper));
  SetEvent(stop.get());
  WaitForSingleObject(thread.get(), 5000);
}

namespace {
Text lastAddress;
Text lastFolderPath;
int folderCalls = 0;
void RecordAddress(const Text& address) { lastAddress = address; }
bool RecordFolder(const Text& path, bool rename) {
  lastFolderPath = path;
  ++folderCalls;
  return !rename;
}
}  // namespace

TEST_F(ProcessManagerTest, LocateFileSearchOnlineAndCopyUseTheSelectedRow) {
  ShellOpenAddress = RecordAddress;
  ShellSelectInFolder = RecordFolder;
  folderCalls = 0;
  Open();
  const int own = RowOf(GetCurrentProcessId());
  ASSERT_GE(own, 0);

  // Nothing selected: no file to locate, an empty query, an empty copy.
  ListViewSelectRow(List(), -1);
  OnProcessMenuLocateFile(EventArgs());
  EXPECT_EQ(0, folderCalls);
  OnProcessMenuSearchOnline(EventArgs());
  EXPECT_EQ("https://" + WebSearchHost + "/s?wd=", lastAddress);
  SetClipboardText("before");
  OnProcessMenuCopyHandle(EventArgs());
  EXPECT_EQ("", ClipboardText());

  ListViewSelectRow(List(), own);
  OnProcessMenuLocateFile(EventArgs());
  EXPECT_EQ(1, folderCalls);
  EXPECT_EQ(ListViewGetItemText(List(), own, kProcessPath), lastFolderPath);  // upper case, and it exists
  ListViewSetItemText(List(), own, kProcessName, "abc");
  OnProcessMenuSearchOnline(EventArgs());
  EXPECT_EQ("https://" + WebSearchHost + "/s?wd=%61%62%63", lastAddress);
  OnProcessMenuCopyHandle(EventArgs());
  EXPECT_EQ(Decimal(GetCurrentThreadId()), ClipboardText());

  // A path that is empty or names no file is not handed to the shell.
  ListViewSetItemText(List(), own, kProcessPath, "");
  OnProcessMenuLocateFile(EventArgs());
  ListViewSetItemText(List(), own, kProcessPath, "C:\\NO SUCH FOLDER\\NO SUCH FILE.EXE");
  OnProcessMenuLocateFile(EventArgs());
  EXPECT_EQ(1, folderCalls);
}

// Messages are processed during a fill; here after every row, so that what they do
// lands in the middle of it.
class ProcessManagerFillTest : public ProcessManagerTest {
 protected:
  void SetUp() override {
    ProcessManagerTest::SetUp();
    for (auto& f : fixtures_) {
      f = std::make_unique<FixtureProcess>("proc_hidden");
      ASSERT_TRUE(f->ready());
    }
    ProcessListAnswerIntervalMs = 0;
  }
  void TearDown() override {
    ProcessListAnswerIntervalMs = saved_;
    ProcessManagerTest::TearDown();
  }

 private:
  DWORD saved_ = ProcessListAnswerIntervalMs;
  std::unique_ptr<FixtureProcess> fixtures_[3];
};

TEST_F(ProcessManagerFillTest, ClosingTheWindowDuringAFillStopsIt) {
  Open();
  ASSERT_GT(ListViewItemCount(List()), 3);
  PostedCall close;
  close.Post([] { UnloadWindow(WindowId::ProcessManager); });
  FillProcessList();  // touching the closed window's list would be a fatal error
  EXPECT_TRUE(close.ran());
  EXPECT_FALSE(IsWindowOpen(WindowId::ProcessManager));
}

TEST_F(ProcessManagerFillTest, ARefreshDuringAFillLeavesOnlyItsOwnRows) {
  Open();
  ASSERT_GT(ListViewItemCount(List()), 3);
  PostedCall refresh;
  refresh.Post([] { OnProcessMenuRefresh(EventArgs()); });
  FillProcessList();
  EXPECT_TRUE(refresh.ran());
  const int after = ListViewItemCount(List());
  std::set<Text> ids;
  for (int r = 0; r < after; ++r) {
    EXPECT_EQ(ToText(r + 1), ListViewGetItemText(List(), r, kNumber));
    EXPECT_TRUE(ids.insert(ListViewGetItemText(List(), r, kProcessId)).second) << "listed twice: " << r;
    EXPECT_NE(0u, ListedCreationTime(r)) << r;
  }
  EXPECT_EQ(0u, ListedCreationTime(after));
}

TEST_F(ProcessManagerTest, FillSurvivesProcessesEndingMeanwhile) {
  std::vector<std::unique_ptr<FixtureProcess>> fixtures;
  for (int i = 0; i < 8; ++i) {
    fixtures.push_back(std::make_unique<FixtureProcess>(i % 2 ? "proc_owned" : "proc_threads"));
    ASSERT_TRUE(fixtures.back()->ready());
  }
  Open();
  // Ends them one by one, at moments unrelated to the fills running here meanwhile.
  std::thread ender([&] {
    for (auto& f : fixtures) {
      Sleep(15);
      TerminateProcess(f->process(), 3);
    }
  });
  for (int round = 0; round < 12; ++round) {
    FillProcessList();
    const int rows = ListViewItemCount(List());
    for (int r = 0; r < rows; ++r) EXPECT_EQ(ToText(r + 1), ListViewGetItemText(List(), r, kNumber));
  }
  ender.join();
  for (auto& f : fixtures) WaitForSingleObject(f->process(), 5000);
  FillProcessList();
  for (auto& f : fixtures) EXPECT_EQ(-1, RowOf(f->pid()));
  EXPECT_GE(RowOf(GetCurrentProcessId()), 0);
}
