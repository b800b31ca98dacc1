// Reading other programs' window titles: the whole text whatever its length, nothing for
// a handle that names no window, and the bounds on waiting, per answer and per job.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "support/fixture_client.h"
#include "system/runtime.h"
#include "system/waits.h"

using namespace tarvik;
using testsupport::FixtureProcess;

namespace {

HWND Child(const FixtureProcess& fx, int i) { return fx.window("child" + std::to_string(i)); }

std::string Repeated(std::size_t bytes, const char* pattern) {
  std::string t;
  const std::string p = pattern;
  while (t.size() + p.size() <= bytes) t += p;
  while (t.size() < bytes) t += 'x';
  return t;
}

// A window of our own thread that counts the text messages it gets.
int g_textAsked = 0;
LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_GETTEXT || msg == WM_GETTEXTLENGTH) ++g_textAsked;
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

TEST(WindowTitle, IsReadWholeWhateverItsLength) {
  FixtureProcess fx("single");
  ASSERT_TRUE(fx.ready());
  HWND top = fx.window("top");
  // Around the length that one message reads, with a double-byte character standing
  // across its end, and far beyond it.
  const std::string cases[] = {
      "",
      "a",
      Repeated(509, "a"),
      Repeated(510, "a"),
      Repeated(511, "a"),
      Repeated(512, "a"),
      Repeated(509, "a") + "长",
      Repeated(510, "a") + "长",
      Repeated(511, "长"),
      Repeated(5000, "窗口a"),
      Repeated(70000, "b长"),
  };
  for (const std::string& title : cases) {
    SCOPED_TRACE(title.size());
    DWORD_PTR unused = 0;
    ASSERT_TRUE(SendMessageTimeoutA(top, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title.c_str()), SMTO_BLOCK, 5000,
                                    &unused));
    EXPECT_EQ(title, GetWindowTitle(top));
    WindowWaitJob job;
    EXPECT_EQ(title, GetWindowTitle(top));
  }
}

TEST(WindowTitle, AHandleThatNamesNoWindowGivesNothingAndAsksNoWindow) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = CountingProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "TarvikCountingTitle";
  RegisterClassA(&wc);
  HWND own = CreateWindowExA(0, wc.lpszClassName, "own", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, own);
  HWND gone = CreateWindowExA(0, "STATIC", "gone", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  const HWND handles[] = {nullptr, HWND_BROADCAST, reinterpret_cast<HWND>(static_cast<INT_PTR>(-1)), HWND_MESSAGE,
                          reinterpret_cast<HWND>(static_cast<INT_PTR>(0x7FFFFFF0)), gone};
  g_textAsked = 0;
  for (HWND h : handles) {
    SCOPED_TRACE(reinterpret_cast<INT_PTR>(h));
    EXPECT_EQ("", GetWindowTitle(h));
    EXPECT_EQ("", GetWindowClassName(h));
    EXPECT_FALSE(WindowAnswers(h));
  }
  // HWND_BROADCAST sent on would have asked every top-level window, ours too.
  EXPECT_EQ(0, g_textAsked);
  EXPECT_EQ("own", GetWindowTitle(own));
  EXPECT_EQ(1, g_textAsked);
  DestroyWindow(own);
}

TEST(WindowTitle, AJobWaitsAtMostItsBudgetInAllAndAJobBegunInsideItHasABudgetOfItsOwn) {
  FixtureProcess slow("slow_text", {"30"});
  ASSERT_TRUE(slow.ready());
  FixtureProcess silent("unresponsive", {"slow", "8"});
  ASSERT_TRUE(silent.ready());
  FixtureProcess sluggish("sluggish", {"3"});
  ASSERT_TRUE(sluggish.ready());
  WindowWaitJob outer;
  // A thread that takes 100 ms over every answer spends its share in a few answers.
  DWORD start = GetTickCount();
  EXPECT_EQ("Slow child 0", GetWindowTitle(Child(slow, 0)));
  int read = 1;
  for (int i = 1; i < 30; ++i)
    if (!GetWindowTitle(Child(slow, i)).empty()) ++read;
  EXPECT_LT(GetTickCount() - start, kThreadShareMs + 100 + 300);
  EXPECT_GE(read, 2);
  EXPECT_LE(read, 4);
  // Threads that never answer in time spend the rest of the budget, one time-out each.
  for (int i = 0; i < 8; ++i) EXPECT_EQ("", GetWindowTitle(silent.window("w" + std::to_string(i))));
  EXPECT_LT(GetTickCount() - start, kJobWaitBudgetMs + 600);
  // A spent job no longer waits the time of an answer, nor does a part that joined it...
  start = GetTickCount();
  EXPECT_EQ("", GetWindowTitle(sluggish.window("top")));
  {
    WindowWaitJob joined(WindowWaitJob::kJoin);
    EXPECT_EQ("", GetWindowTitle(Child(sluggish, 0)));
  }
  EXPECT_LT(GetTickCount() - start, 100u);
  // ...but a job begun meanwhile (an event in the middle of the outer one) may wait.
  WindowWaitJob inner;
  start = GetTickCount();
  EXPECT_EQ("", GetWindowTitle(Child(sluggish, 1)));
  EXPECT_GE(GetTickCount() - start, kWindowAnswerTimeoutMs / 2);
}

TEST(WindowTitle, AThreadFoundSilentByAJobBegunInsideAnotherStaysSilentForTheOuterOne) {
  FixtureProcess sluggish("sluggish", {"3"});
  ASSERT_TRUE(sluggish.ready());
  WindowWaitJob outer;
  {
    WindowWaitJob inner;
    EXPECT_EQ("", GetWindowTitle(sluggish.window("top")));
  }
  const DWORD start = GetTickCount();
  EXPECT_EQ("", GetWindowTitle(Child(sluggish, 0)));
  EXPECT_FALSE(WindowAnswers(Child(sluggish, 1)));
  EXPECT_LT(GetTickCount() - start, 100u);
}

TEST(WindowTitle, WithinAJobAThreadThatDidNotAnswerIsNotWaitedOnAgainButOurOwnWindowsAreRead) {
  FixtureProcess sluggish("sluggish", {"20"});
  ASSERT_TRUE(sluggish.ready());
  HWND own = CreateWindowExA(0, "STATIC", "our own", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  {
    WindowWaitJob job;
    DWORD start = GetTickCount();
    EXPECT_EQ("", GetWindowTitle(sluggish.window("top")));
    EXPECT_LT(GetTickCount() - start, kWindowAnswerTimeoutMs + 500);
    start = GetTickCount();
    for (int i = 0; i < 20; ++i) EXPECT_EQ("", GetWindowTitle(Child(sluggish, i)));
    EXPECT_FALSE(WindowAnswers(sluggish.window("top")));
    EXPECT_LT(GetTickCount() - start, 200u);
    EXPECT_EQ("our own", GetWindowTitle(own));
    EXPECT_TRUE(WindowAnswers(own));
  }
  // After the job the thread is asked again, with the wait for one answer.
  const DWORD start = GetTickCount();
  EXPECT_EQ("", GetWindowTitle(Child(sluggish, 0)));
  EXPECT_GE(GetTickCount() - start, kWindowAnswerTimeoutMs / 2);
  DestroyWindow(own);
}
