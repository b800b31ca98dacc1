// The module and thread lists of the process manager: modal windows over real processes.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <set>
#include <string>

#include "support/process_test_support.h"
#include "processes/module_list.h"
#include "processes/process_actions.h"
#include "processes/process_list.h"
#include "processes/thread_list.h"
#include "support/clipboard.h"
#include "support/fixture_client.h"
#include "system/handles.h"

using namespace tarvik;
using namespace proctest;
using testsupport::ClipboardText;
using testsupport::FixtureProcess;
using testsupport::PumpUntil;

namespace {

class ProcessListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::StartProgramRuntime();
    ASSERT_TRUE(LoadWindow(WindowId::ProcessManager, {}, false));
  }
  // This runs even after a failed assertion in the test body, so neither an open window nor a
  // replaced ShellSelectInFolder reaches the next test.
  void TearDown() override {
    CloseAllWindows();
    ShellSelectInFolder = savedSelect_;
  }
  // Refreshes the process list (the fixture started after it was filled) and selects
  // the process's row.
  void Select(DWORD pid) {
    FillProcessList();
    const int row = RowWith(procwin::ProcessList, ProcessListRow::kProcessId, Decimal(pid));
    // A failed assertion here returns from Select only; the calling test goes on.
    ASSERT_GE(row, 0);
    ListViewSelectRow(procwin::ProcessList, row);
  }

 private:
  // Initialised when the fixture object is built, before a test body can replace the function.
  SelectInFolderCall savedSelect_ = ShellSelectInFolder;
};

// Written by RecordFolder and shared by the whole file, so a test sets folderCalls to zero before
// counting.
Text lastFolderPath;
int folderCalls = 0;
// Takes the place of ShellSelectInFolder: it notes the path, opens no folder window and reports
// success.
bool RecordFolder(const Text& path, bool) {
  lastFolderPath = path;
  ++folderCalls;
  return true;
}

bool EndsWith(const Text& s, const Text& tail) {
  // The length is compared first, because the unsigned subtraction would wrap round for a tail
  // longer than the text. For "a.dll" and ".dll" the comparison starts at 5 - 4 = 1.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

TEST_F(ProcessListsTest, ModuleListOfTheSelectedProcess) {
  using namespace ModuleListRow;
  FixtureProcess fx("proc_threads", {"1"});
  ASSERT_TRUE(fx.ready());
  Select(fx.pid());
  ShellSelectInFolder = RecordFolder;
  folderCalls = 0;
  // The main window is opened as well, to show that the modal list disables it along with the
  // process manager.
  ASSERT_TRUE(LoadWindow(WindowId::Main, {}, false));
  HWND main = WindowHandle(WindowId::Main);
  HWND manager = WindowHandle(WindowId::ProcessManager);
  const Ctl& list = procwin::ModuleList;
  // The second function opens the modal window and comes back once it has closed; the first does
  // its checks while the window is open. What they need afterwards must be kept in variables
  // outside.
  WhileModal modal(
      WindowId::ModuleList,
      [&] {
        EXPECT_FALSE(IsWindowEnabled(manager));
        EXPECT_FALSE(IsWindowEnabled(main));
        EXPECT_EQ(1200 - 16, GetControlWidth(list));
        EXPECT_EQ(600 - 38, GetControlHeight(list));
        const int rows = ListViewItemCount(list);
        ASSERT_GT(rows, 1);
        EXPECT_EQ("fixture.exe", ListViewGetItemText(list, 0, kName));
        // Rows are indexed from 0 but numbered from 1.
        for (int r = 0; r < rows; ++r) EXPECT_EQ(ToText(r + 1), ListViewGetItemText(list, r, kNumber));
        const int row = RowWith(list, kName, "fixture_module.dll");
        ASSERT_GE(row, 0);
        const auto cells = Row(list, row, kColumnCount);
        // The fixture reports where its module was loaded in the same text form as the cell, so
        // the two compare as strings.
        EXPECT_EQ(fx.value("module"), cells[kBase]);
        EXPECT_TRUE(EndsWith(cells[kSize], " Byte）")) << cells[kSize];
        EXPECT_EQ("Fixture module for the module list", cells[kFileDescription]);
        EXPECT_TRUE(EndsWith(ToLowerCase(cells[kPath]), "\\fixture_module.dll")) << cells[kPath];
        EXPECT_EQ("Fixture Module Makers", cells[kCompanyName]);

        // The clipboard is given a known text first: finding it empty shows that copying without a
        // selection replaces the content with empty text. Locating a module without a selection
        // makes no call at all.
        SetClipboardText("before");
        ListViewSelectRow(list, -1);
        OnModuleMenuCopyBase(EventArgs());
        EXPECT_EQ("", ClipboardText());
        OnModuleMenuLocateModule(EventArgs());
        EXPECT_EQ(0, folderCalls);
        ListViewSelectRow(list, row);
        OnModuleMenuCopyBase(EventArgs());
        EXPECT_EQ(fx.value("module"), ClipboardText());
        OnModuleMenuLocateModule(EventArgs());
        EXPECT_EQ(1, folderCalls);
        EXPECT_EQ(cells[kPath], lastFolderPath);
      },
      [] { OnProcessMenuShowModules(EventArgs()); });
  // Without this check the test would pass if the window never opened and the checks above never
  // ran.
  EXPECT_TRUE(modal.ran());
  EXPECT_FALSE(IsWindowOpen(WindowId::ModuleList));
  EXPECT_TRUE(IsWindowEnabled(manager));
  EXPECT_TRUE(IsWindowEnabled(main));
}

TEST_F(ProcessListsTest, ModuleListWithoutSelectionShowsTheProgramItself) {
  // With no row selected the list falls back to the calling process, here the test program.
  ListViewSelectRow(procwin::ProcessList, -1);
  Text first;
  WhileModal modal(
      WindowId::ModuleList, [&] { first = ListViewGetItemText(procwin::ModuleList, 0, ModuleListRow::kName); },
      [] { OnProcessMenuShowModules(EventArgs()); });
  EXPECT_TRUE(modal.ran());
  EXPECT_EQ("gui_tests.exe", ToLowerCase(first));
}

TEST_F(ProcessListsTest, ThreadListSuspendResumeAndTerminate) {
  using namespace ThreadListRow;
  FixtureProcess fx("proc_threads", {"3"});
  ASSERT_TRUE(fx.ready());
  // Three workers make five threads in all. They must all exist before the list opens, as it does
  // not pick up later changes by itself.
  ASSERT_TRUE(PumpUntil([&] { return ThreadCountNow(fx.pid()) == 5; }));
  Select(fx.pid());
  HWND manager = WindowHandle(WindowId::ProcessManager);
  const Ctl& list = procwin::ThreadList;
  // Handle values are gathered while the window is open and tested after it has closed.
  std::vector<HANDLE> listed;
  const DWORD worker1 = fx.number("worker1");
  const DWORD worker2 = fx.number("worker2");
  const DWORD worker3 = fx.number("worker3");
  WhileModal modal(
      WindowId::ThreadList,
      [&] {
        EXPECT_FALSE(IsWindowEnabled(manager));
        EXPECT_EQ(584, GetControlWidth(list));
        EXPECT_EQ(312, GetControlHeight(list));
        ASSERT_EQ(5, ListViewItemCount(list));
        std::set<Text> ids;
        for (int r = 0; r < 5; ++r) {
          const auto cells = Row(list, r, kColumnCount);
          EXPECT_EQ(ToText(r + 1), cells[kNumber]);
          ids.insert(cells[kThreadId]);
          // The cell holds the handle as a signed 32-bit number. Going through INT_PTR extends the
          // sign, which gives back the full handle in a 64-bit program too.
          HANDLE h = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(TextToInt(cells[kHandle])));
          EXPECT_NE(nullptr, h);
          EXPECT_EQ(static_cast<DWORD>(TextToInt(cells[kThreadId])), GetThreadId(h));  // the row's own thread
          EXPECT_EQ("运行中", cells[kState]);
          listed.push_back(h);
        }
        EXPECT_EQ(1u, ids.count(Decimal(worker1)));
        EXPECT_EQ(1u, ids.count(Decimal(fx.number("main_thread"))));

        const int row1 = RowWith(list, kThreadId, Decimal(worker1));
        ListViewSelectRow(list, row1);
        OnThreadMenuSuspendThread(EventArgs());
        // The thread's real suspend count is checked, because the state cell reads the same after
        // suspending and after resuming.
        EXPECT_EQ(1, SuspendCountOf(worker1));
        EXPECT_EQ("线程正在运行", ListViewGetItemText(list, row1, kState));
        OnThreadMenuResumeThread(EventArgs());
        EXPECT_EQ(0, SuspendCountOf(worker1));
        EXPECT_EQ("线程正在运行", ListViewGetItemText(list, row1, kState));

        // A thread that ended after the listing was made.
        const UniqueHandle third(OpenThread(THREAD_TERMINATE | SYNCHRONIZE, FALSE, worker3));
        TerminateThread(third.get(), 5);
        // TerminateThread returns before the thread has ended, so the wait makes sure that the
        // suspend below meets a dead thread.
        WaitForSingleObject(third.get(), 5000);
        const int row3 = RowWith(list, kThreadId, Decimal(worker3));
        ListViewSelectRow(list, row3);
        OnThreadMenuSuspendThread(EventArgs());
        EXPECT_EQ("线程已失效", ListViewGetItemText(list, row3, kState));

        // Opened before the thread is ended: this handle keeps the thread object alive, so its
        // exit code can still be read once the list has been rebuilt.
        const UniqueHandle second(OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, worker2));
        ListViewSelectRow(list, RowWith(list, kThreadId, Decimal(worker2)));
        OnThreadMenuTerminateThread(EventArgs());
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(second.get(), 5000));
        DWORD code = 0;
        GetExitCodeThread(second.get(), &code);
        // The exit code is -1, read as an unsigned number.
        EXPECT_EQ(0xFFFFFFFFu, code);
        // Rebuilt: the two ended threads are gone, rows count from 1 again, nothing selected.
        ASSERT_EQ(3, ListViewItemCount(list));
        EXPECT_EQ(-1, ListViewSelectedIndex(list));
        EXPECT_EQ(-1, RowWith(list, kThreadId, Decimal(worker2)));
        EXPECT_EQ("1", ListViewGetItemText(list, 0, kNumber));
        // The rebuilt rows have handles of their own, and these are the ones the window must
        // close, so the values from the first listing are dropped.
        listed.clear();
        for (int r = 0; r < 3; ++r) {
          EXPECT_EQ("运行中", ListViewGetItemText(list, r, kState));
          const std::int32_t handle = TextToInt(ListViewGetItemText(list, r, kHandle));
          listed.push_back(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(handle)));
        }
      },
      [] { OnProcessMenuShowThreads(EventArgs()); });
  EXPECT_TRUE(modal.ran());
  EXPECT_TRUE(IsWindowEnabled(manager));
  // The listing's handles went with its rows.
  ASSERT_EQ(3u, listed.size());
  for (HANDLE h : listed) {
    DWORD flags = 0;
    // The call fails for a closed handle. Windows may give a freed value to a new handle, so
    // nothing that opens handles should come between the closing of the window and this loop.
    EXPECT_FALSE(GetHandleInformation(h, &flags)) << h;
  }
}

TEST_F(ProcessListsTest, OwnUserInterfaceThreadIsNeverSuspendedNorEnded) {
  using namespace ThreadListRow;
  ThreadEndWatch watch;
  Select(GetCurrentProcessId());
  const Ctl& list = procwin::ThreadList;
  WhileModal modal(
      WindowId::ThreadList,
      [&] {
        // The modal window runs on the test's own thread, so the current thread is the user
        // interface thread that the actions must spare.
        const int row = RowWith(list, kThreadId, Decimal(GetCurrentThreadId()));
        ASSERT_GE(row, 0);
        ListViewSelectRow(list, row);
        OnThreadMenuSuspendThread(EventArgs());  // would freeze this very test if it acted
        EXPECT_EQ("线程正在运行", ListViewGetItemText(list, row, kState));
        // Would end this very test at once, without its exit routines, if it acted.
        OnThreadMenuTerminateThread(EventArgs());
        // The row is still there, and reaching this line at all shows that the thread was not
        // ended.
        EXPECT_GE(RowWith(list, kThreadId, Decimal(GetCurrentThreadId())), 0);
      },
      [] { OnProcessMenuShowThreads(EventArgs()); });
  EXPECT_TRUE(modal.ran());
}

TEST_F(ProcessListsTest, ThreadActionsWithoutSelectionChangeNothing) {
  using namespace ThreadListRow;
  FixtureProcess fx("proc_threads", {"1"});
  ASSERT_TRUE(fx.ready());
  // One worker makes three threads in all.
  ASSERT_TRUE(PumpUntil([&] { return ThreadCountNow(fx.pid()) == 3; }));
  Select(fx.pid());
  const Ctl& list = procwin::ThreadList;
  WhileModal modal(
      WindowId::ThreadList,
      [&] {
        ListViewSelectRow(list, -1);
        OnThreadMenuSuspendThread(EventArgs());
        OnThreadMenuTerminateThread(EventArgs());
        EXPECT_EQ(3, ListViewItemCount(list));
        // Both actions leave the text from the listing: a suspend that acted on a row would have
        // changed its state cell.
        for (int r = 0; r < 3; ++r) EXPECT_EQ("运行中", ListViewGetItemText(list, r, kState));
      },
      [] { OnProcessMenuShowThreads(EventArgs()); });
  EXPECT_TRUE(modal.ran());
  // The process itself is asked as well, since unchanged rows alone would not prove that its
  // threads were left alone.
  EXPECT_EQ(0, SuspendCountOf(fx.number("worker1")));
  EXPECT_EQ(3, ThreadCountNow(fx.pid()));
}
