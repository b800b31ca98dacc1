// Process names and image paths of windows and process IDs, against the fixture.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/text.h"
#include "inspector/process_queries.h"
#include "support/fixture_client.h"

using namespace tarvik;
using testsupport::FixtureProcess;
using testsupport::ProgramFolder;
using testsupport::ProgramPath;
using testsupport::SamePath;

namespace {

// A process ID that no process has: Windows and Wine give IDs that are multiples of 4.
constexpr std::int32_t kNoSuchProcess = 0x7FFFFFF1;

}  // namespace

// The name is given by window, not by process: child windows of the same fixture answer with empty
// text although their process is running. Null and a destroyed window give the same empty text, so
// a caller can't tell these cases apart from the result.
TEST(ProcessQueries, NameOnlyForTopLevelWindows) {
  FixtureProcess fx("family");
  ASSERT_TRUE(fx.ready());
  EXPECT_EQ("fixture.exe", ProcessNameOfWindow(fx.window("top")));
  EXPECT_EQ("fixture.exe", ProcessNameOfWindow(fx.window("hidden")));
  EXPECT_EQ("fixture.exe", ProcessNameOfWindow(fx.window("popup")));
  EXPECT_EQ("", ProcessNameOfWindow(fx.window("child1")));
  EXPECT_EQ("", ProcessNameOfWindow(fx.window("popupchild")));
  EXPECT_EQ("", ProcessNameOfWindow(nullptr));
  // Keeps the handle value from before the process ends. It gave a name in the first check, so the
  // empty text after End() can come only from the window having gone.
  HWND gone = fx.window("top");
  fx.End();
  EXPECT_EQ("", ProcessNameOfWindow(gone));
}

TEST(ProcessQueries, NameAndPathById) {
  FixtureProcess fx("single");
  ASSERT_TRUE(fx.ready());
  // Windows reports process IDs as DWORD while the queries are called here with signed 32-bit
  // values, hence the cast.
  const std::int32_t pid = static_cast<std::int32_t>(fx.pid());
  EXPECT_EQ("fixture.exe", ProcessNameById(pid));
  EXPECT_TRUE(SamePath(ProgramFolder() + "fixture.exe", ProcessPathById(pid))) << ProcessPathById(pid);
  EXPECT_EQ("", ProcessNameById(kNoSuchProcess));
  EXPECT_EQ("", ProcessPathById(kNoSuchProcess));
  // A module snapshot of process 0 is one of the calling process.
  EXPECT_TRUE(SamePath(ProgramPath(), ProcessPathById(0))) << ProcessPathById(0);
}

// Process 4 is answered with a directory, not with the path of an image. GetSystemDirectoryA
// normally leaves off the trailing backslash, so from C:\Windows\system32 both the helper and the
// query must give C:\Windows\system32\.
TEST(ProcessQueries, SystemProcessPathIsTheSystemDirectory) {
  char directory[MAX_PATH] = {};
  GetSystemDirectoryA(directory, MAX_PATH);
  const Text withSlash = SystemDirectoryWithSlash();
  EXPECT_EQ(std::string(directory) + "\\", withSlash);
  EXPECT_EQ(withSlash, ProcessPathById(4));
}

TEST(ProcessQueries, ProcessListNamesAndIdsBelongTogether) {
  // Both lists start with an entry that no real result contains, so the test can tell whether the
  // call replaces old contents or appends to them.
  std::vector<Text> names{"stale"};
  std::vector<std::int32_t> ids{-5};
  const std::int32_t count = EnumProcessList(&names, &ids);
  // Has to hold before the count is cast to size_t below: a negative count would turn into a huge
  // size.
  ASSERT_GT(count, 0);
  ASSERT_EQ(static_cast<std::size_t>(count), names.size());
  ASSERT_EQ(names.size(), ids.size());
  const auto own = std::find(ids.begin(), ids.end(), static_cast<std::int32_t>(GetCurrentProcessId()));
  ASSERT_NE(ids.end(), own);
  // The two lists are parallel: the distance of our ID from the start of the one is the index of
  // our name in the other.
  EXPECT_EQ("gui_tests.exe", names[static_cast<std::size_t>(own - ids.begin())]);
  EXPECT_EQ(ids.end(), std::find(ids.begin(), ids.end(), -5));

  // Either list may be left out by passing null, and so may both; the count is returned all the
  // same.
  std::vector<Text> onlyNames{"stale"};
  EXPECT_GT(EnumProcessList(&onlyNames, nullptr), 0);
  EXPECT_NE(onlyNames.end(), std::find(onlyNames.begin(), onlyNames.end(), "gui_tests.exe"));
  EXPECT_EQ(onlyNames.end(), std::find(onlyNames.begin(), onlyNames.end(), "stale"));
  std::vector<std::int32_t> onlyIds{-5};
  EXPECT_GT(EnumProcessList(nullptr, &onlyIds), 0);
  EXPECT_NE(onlyIds.end(), std::find(onlyIds.begin(), onlyIds.end(), static_cast<std::int32_t>(GetCurrentProcessId())));
  EXPECT_GT(EnumProcessList(nullptr, nullptr), 0);
}

// A posted thread message belongs to no window, so dispatching it simply drops it. Whether the
// mark can still be peeked afterwards therefore tells if the query pumped the calling thread's
// queue.
TEST(ProcessQueries, PathOfWindowProcessesMessagesOnlyForAWindowOfAProcess) {
  FixtureProcess fx("family");
  ASSERT_TRUE(fx.ready());
  const UINT kMark = WM_APP + 7;
  MSG msg;
  // No window: nothing is dispatched, the message waits.
  PostThreadMessageA(GetCurrentThreadId(), kMark, 0, 0);
  EXPECT_EQ("", ProcessPathOfWindow(nullptr));
  // Taking the mark out also clears it for the second half; left in the queue, it would be mixed
  // up with the next one.
  EXPECT_TRUE(PeekMessageA(&msg, nullptr, kMark, kMark, PM_REMOVE));
  // A child window of the fixture: the path of its process, and the queue was emptied.
  PostThreadMessageA(GetCurrentThreadId(), kMark, 0, 0);
  const Text path = ProcessPathOfWindow(fx.window("child111"));
  EXPECT_TRUE(SamePath(ProgramFolder() + "fixture.exe", path)) << path;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, kMark, kMark, PM_REMOVE));
}

// Compares the shared facts object with the single queries, window by window, so that the two ways
// can't drift apart. The set mixes windows of another process, one of ours, and handles that name
// no window.
TEST(ProcessQueries, FactsTakenOnceForManyWindowsAnswerAsTheQueriesOfOneWindowDo) {
  FixtureProcess fx("family");
  ASSERT_TRUE(fx.ready());
  HWND own = CreateWindowExA(0, "STATIC", "own", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  HWND gone = CreateWindowExA(0, "STATIC", "gone", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  WindowProcessFacts facts;
  const HWND windows[] = {fx.window("top"),   fx.window("hidden"), fx.window("popup"),
                          fx.window("child1"), fx.window("popupchild"), own,
                          nullptr,            gone,                reinterpret_cast<HWND>(static_cast<INT_PTR>(-1))};
  for (HWND window : windows) {
    SCOPED_TRACE(reinterpret_cast<INT_PTR>(window));
    // Stays 0 when the handle names no window, as with null, the destroyed window and -1. The
    // names are still compared for those; the path is skipped, there being no process to ask
    // about.
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    EXPECT_EQ(ProcessNameOfWindow(window), facts.NameOfWindow(window, processId));
    if (processId > 0) {
      EXPECT_EQ(ProcessPathOfWindow(window), facts.PathOfProcess(processId));
    }
  }
  // Same process ID, different windows, different answers: a name remembered by process alone
  // would be wrong for the child window.
  EXPECT_EQ("fixture.exe", facts.NameOfWindow(fx.window("top"), fx.pid()));
  EXPECT_EQ("", facts.NameOfWindow(fx.window("child1"), fx.pid()));
  // A path is read once: the process that has ended still has the path it had.
  const Text path = facts.PathOfProcess(fx.pid());
  EXPECT_TRUE(SamePath(ProgramFolder() + "fixture.exe", path)) << path;
  fx.End();
  EXPECT_EQ(path, facts.PathOfProcess(fx.pid()));
  EXPECT_EQ("", facts.PathOfProcess(kNoSuchProcess));
  DestroyWindow(own);
}
