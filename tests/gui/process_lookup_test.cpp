// Naming the window to inspect by its process's name: what the handle box shows after
// each keystroke, which window is found, and a search that waits for a window without
// freezing the program, without keeping a core busy, and not beyond its use.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/text.h"
#include "inspector/main_window.h"
#include "inspector/process_lookup.h"
#include "inspector/window_list.h"
#include "inspector/window_queries.h"
#include "support/fixture_client.h"
#include "support/gui_driver.h"
#include "support/main_window_session.h"
#include "system/handles.h"

using namespace tarvik;
using testsupport::FixtureProcess;
using testsupport::HandleText;
using testsupport::MainWindowSession;
using testsupport::PumpUntil;

namespace {

// Every text the handle box held when its content-changed event ran, in order.
std::vector<std::string> g_handleWrites;

void RecordHandleWrite(const EventArgs& args) {
  g_handleWrites.push_back(GetControlText(mainwin::HandleEdit));
  OnHandleEditChanged(args);
}

// Steps run from a thread timer at their times after Start, inside whatever message loop
// runs then (the search's own, while a lookup waits).
class Later {
 public:
  static void Add(DWORD afterMs, std::function<void()> step) { Steps().push_back({afterMs, std::move(step)}); }
  static void Start() {
    start_ = GetTickCount();
    next_ = 0;
    timer_ = SetTimer(nullptr, 0, 20, Tick);
  }
  static bool Done() { return next_ >= Steps().size(); }
  static void Clear() {
    if (timer_) KillTimer(nullptr, timer_);
    timer_ = 0;
    Steps().clear();
    next_ = 0;
  }

 private:
  static std::vector<std::pair<DWORD, std::function<void()>>>& Steps() {
    static std::vector<std::pair<DWORD, std::function<void()>>> steps;
    return steps;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    while (next_ < Steps().size() && GetTickCount() - start_ >= Steps()[next_].first) Steps()[next_++].second();
    if (Done() && timer_) {
      KillTimer(nullptr, timer_);
      timer_ = 0;
    }
  }
  static inline DWORD start_ = 0;
  static inline std::size_t next_ = 0;
  static inline UINT_PTR timer_ = 0;
};

// Milliseconds of processor time this thread has used.
double ThreadCpuMs() {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  const auto ms = [](const FILETIME& f) {
    return static_cast<double>((static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e4;
  };
  return ms(kernel) + ms(user);
}

// Types a name with the keyboard: letters (capitals with Shift), digits and '.'.
void TypeName(const std::string& name) {
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') {
      testsupport::Key(VK_SHIFT, false);
      testsupport::PressKey(static_cast<WORD>(c));
      testsupport::Key(VK_SHIFT, true);
    } else if (c >= 'a' && c <= 'z') {
      testsupport::PressKey(static_cast<WORD>(c - 'a' + 'A'));
    } else if (c >= '0' && c <= '9') {
      testsupport::PressKey(static_cast<WORD>(c));
    } else if (c == '.') {
      testsupport::PressKey(VK_OEM_PERIOD);
    }
  }
}

class ProcessLookup : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session_.opened());
    static const HandlerBinding recorder[] = {{"OnHandleEditChanged", RecordHandleWrite}};
    RuntimeStartup(recorder, 1);
    g_handleWrites.clear();
  }
  void TearDown() override { Later::Clear(); }

  // Writes the process-name box as typing does: its content-changed event runs the
  // lookup, which returns when the lookup has ended.
  void Lookup(const std::string& name) { SetControlText(mainwin::ProcessNameEdit, name); }

  std::string HandleBox() const { return GetControlText(mainwin::HandleEdit); }

  MainWindowSession session_;
};

}  // namespace

TEST_F(ProcessLookup, EachKeystrokeLooksUpOnceAndWritesTheHandleBoxTwice) {
  FixtureProcess fx("lookup");
  ASSERT_TRUE(fx.ready());
  ASSERT_TRUE(testsupport::BringToFront(session_.window()));
  // A press on the hint hides it and gives the name box the focus.
  testsupport::ClickAt(testsupport::CentreOf(ControlHandle(mainwin::ProcessNameHint)));
  ASSERT_TRUE(PumpUntil([] { return GetFocus() == ControlHandle(mainwin::ProcessNameEdit); }));
  TypeName("fixture.exe");
  // Every prefix names no process; the whole name finds the first visible window in Z
  // order, which has no title, above one that has, and below a hidden one.
  std::vector<std::string> expected;
  for (int i = 0; i < 10; ++i) expected.insert(expected.end(), {"", "-1"});
  expected.insert(expected.end(), {"", HandleText(fx.window("untitled"))});
  ASSERT_TRUE(PumpUntil([] { return GetControlText(mainwin::ProcessNameEdit) == "fixture.exe"; }));
  // Each keystroke's lookup has ended when its character shows; none writes later.
  EXPECT_FALSE(PumpUntil([&] { return g_handleWrites.size() > expected.size(); }, 50));
  EXPECT_EQ(expected, g_handleWrites);
  EXPECT_EQ(HandleText(fx.window("untitled")), session_.cell(0, WindowListRow::kHandle));
  EXPECT_EQ("FixtureLookupA", session_.cell(0, WindowListRow::kClassName));
  EXPECT_FALSE(IsControlVisible(mainwin::HandleHint));
}

TEST_F(ProcessLookup, NamesMatchWithoutRegardToTheCaseOfAsciiLettersOnly) {
  FixtureProcess fx("lookup");
  ASSERT_TRUE(fx.ready());
  const std::string found = HandleText(fx.window("untitled"));
  const struct {
    const char* name;
    std::string handleBox;
  } cases[] = {
      {"fixture.exe", found},
      {"FIXTURE.EXE", found},
      {"FiXtUrE.eXe", found},
      {"fixture", "-1"},
      {"fixture.exe ", "-1"},
      {"", "-1"},
      // Full-width letters are other characters.
      {"ｆｉｘｔｕｒｅ.exe", "-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_handleWrites.clear();
    Lookup(c.name);
    EXPECT_EQ(c.handleBox, HandleBox());
    EXPECT_EQ((std::vector<std::string>{"", c.handleBox}), g_handleWrites);
  }
}

TEST_F(ProcessLookup, TheProcessIdLookupComparesExactlyOnlyWhenAskedTo) {
  FixtureProcess fx("lookup");
  ASSERT_TRUE(fx.ready());
  const auto pid = static_cast<std::int32_t>(fx.pid());
  const struct {
    const char* name;
    Optional<bool> caseSensitive;
    std::int32_t processId;
  } cases[] = {
      {"fixture.exe", {}, pid},  {"FIXTURE.EXE", {}, pid},   {"FIXTURE.EXE", false, pid},
      {"fixture.exe", true, pid}, {"FIXTURE.EXE", true, 0},  {"Fixture.exe", true, 0},
      {"fixture.ex", {}, 0},      {"", {}, 0},               {"", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.caseSensitive ? (*c.caseSensitive ? " exact" : " any case") : ""));
    EXPECT_EQ(c.processId, FindProcessIdByName(c.name, c.caseSensitive));
  }
}

TEST_F(ProcessLookup, TheSearchWaitsForAWindowWithoutFreezingOrBusyingTheProgram) {
  FixtureProcess fx("lookup", {"hidden"});
  ASSERT_TRUE(fx.ready());
  HWND hidden = fx.window("hidden");
  // The clock must see processor time at all, or the measure below proves nothing.
  const double spinStart = ThreadCpuMs();
  for (const DWORD t = GetTickCount(); GetTickCount() - t < 200;) {
  }
  ASSERT_GE(ThreadCpuMs() - spinStart, 100.0);

  double cpuFrom = 0, cpuTo = 0;
  std::vector<std::string> seenMeanwhile;
  DWORD shownAt = 0;
  Later::Add(300, [&] {
    cpuFrom = ThreadCpuMs();
    seenMeanwhile.push_back(HandleBox());
  });
  Later::Add(1300, [&] {
    cpuTo = ThreadCpuMs();
    seenMeanwhile.push_back(HandleBox());
    ShowWindow(hidden, SW_SHOWNOACTIVATE);
    shownAt = GetTickCount();
  });
  Later::Start();
  const DWORD start = GetTickCount();
  Lookup("fixture.exe");
  const DWORD foundAt = GetTickCount();
  ASSERT_TRUE(Later::Done()) << "the lookup ended before its window was shown";
  EXPECT_EQ((std::vector<std::string>{"", ""}), seenMeanwhile) << "the box stays empty while the search runs";
  EXPECT_EQ(HandleText(hidden), HandleBox());
  EXPECT_LT(foundAt - shownAt, 1000u) << "found soon after it was shown";
  EXPECT_GE(foundAt - start, 1300u);
  // One second of waiting: a search that spins would use all of it.
  EXPECT_LT(cpuTo - cpuFrom, 250.0);
}

TEST_F(ProcessLookup, ANewerLookupEndsTheOneInProgressWhichThenWritesNothing) {
  FixtureProcess fx("lookup", {"hidden"});
  ASSERT_TRUE(fx.ready());
  SetForegroundWindow(session_.window());
  FocusControl(mainwin::ProcessNameEdit);
  Later::Add(300, [] {
    SendMessageA(ControlHandle(mainwin::ProcessNameEdit), EM_SETSEL, 11, 11);
    testsupport::PressKey(VK_BACK);
  });
  Later::Start();
  const DWORD start = GetTickCount();
  Lookup("fixture.exe");
  ASSERT_TRUE(Later::Done());
  EXPECT_LT(GetTickCount() - start, 3000u);
  EXPECT_EQ("fixture.ex", GetControlText(mainwin::ProcessNameEdit));
  // The outer lookup's empty box, then the inner lookup's two writes, and no more.
  EXPECT_EQ((std::vector<std::string>{"", "", "-1"}), g_handleWrites);
  EXPECT_EQ("-1", HandleBox());
}

TEST_F(ProcessLookup, ClosingTheMainWindowEndsTheSearch) {
  FixtureProcess fx("lookup", {"hidden"});
  ASSERT_TRUE(fx.ready());
  SetForegroundWindow(session_.window());
  FocusControl(mainwin::ProcessNameEdit);
  Later::Add(300, [] { testsupport::PressKey(VK_ESCAPE); });
  Later::Start();
  const DWORD start = GetTickCount();
  Lookup("fixture.exe");
  EXPECT_LT(GetTickCount() - start, 3000u);
  EXPECT_FALSE(IsWindowOpen(WindowId::Main));
  EXPECT_EQ((std::vector<std::string>{""}), g_handleWrites) << "nothing is written once the window is gone";
}

TEST_F(ProcessLookup, OnlyTheFirstProcessOfTheNameIsSearched) {
  FixtureProcess a("lookup", {"hidden"});
  FixtureProcess b("lookup", {"hidden"});
  ASSERT_TRUE(a.ready() && b.ready());
  // Which of the two the system lists first.
  DWORD first = 0;
  {
    UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32 e{};
    e.dwSize = sizeof e;
    for (BOOL ok = Process32First(snapshot.get(), &e); ok && !first; ok = Process32Next(snapshot.get(), &e))
      if (e.th32ProcessID == a.pid() || e.th32ProcessID == b.pid()) first = e.th32ProcessID;
  }
  const FixtureProcess& firstFx = first == a.pid() ? a : b;
  const FixtureProcess& secondFx = first == a.pid() ? b : a;
  ShowWindow(secondFx.window("hidden"), SW_SHOWNOACTIVATE);
  std::string meanwhile = "?";
  Later::Add(600, [&] {
    meanwhile = HandleBox();
    ShowWindow(firstFx.window("hidden"), SW_SHOWNOACTIVATE);
  });
  Later::Start();
  Lookup("fixture.exe");
  EXPECT_EQ("", meanwhile) << "the second process's visible window is not taken";
  EXPECT_EQ(HandleText(firstFx.window("hidden")), HandleBox());
}

TEST_F(ProcessLookup, TheWindowSearchTakesTitleOrClassPartsAndATimeOut) {
  FixtureProcess fx("lookup");
  FixtureProcess none("lookup", {"hidden"});
  ASSERT_TRUE(fx.ready() && none.ready());
  const auto pid = static_cast<std::int32_t>(fx.pid());
  const auto hiddenOnly = static_cast<std::int32_t>(none.pid());
  const std::int32_t untitled = FromHwnd(fx.window("untitled"));
  const std::int32_t titled = FromHwnd(fx.window("titled"));
  const struct {
    const char* what;
    std::int32_t processId;
    Optional<Text> title;
    Optional<Text> cls;
    Optional<std::int32_t> timeout;
    std::int32_t result;
    DWORD atLeastMs;
  } cases[] = {
      {"nothing asked", pid, {}, {}, {}, untitled, 0},
      {"a title part alone accepts any", pid, Text("beta"), {}, {}, untitled, 0},
      {"a class part alone accepts any", pid, {}, Text("zzz"), {}, untitled, 0},
      {"the title part", pid, Text("beta"), Text("zzz"), {}, titled, 0},
      {"the class part", pid, Text("zzz"), Text("LookupB"), {}, titled, 0},
      {"empty parts: a class name is not empty", pid, Text(""), Text(""), {}, untitled, 0},
      {"neither part", pid, Text("zzz"), Text("zzz"), 300, 0, 300},
      {"time-out 0", pid, {}, {}, 0, 0, 0},
      {"time-out -1 is the default", pid, {}, {}, -1, untitled, 0},
      {"no visible window", hiddenOnly, {}, {}, 300, 0, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DWORD start = GetTickCount();
    EXPECT_EQ(c.result, FindVisibleTopWindowOfProcess(c.processId, c.title, c.cls, c.timeout));
    const DWORD took = GetTickCount() - start;
    EXPECT_GE(took, c.atLeastMs);
    EXPECT_LT(took, c.atLeastMs + 1000);
  }
  // With -1 the search goes on until something ends it: here a newer lookup.
  Later::Add(500, [] { StartNewProcessLookup(); });
  Later::Start();
  const DWORD start = GetTickCount();
  EXPECT_EQ(0, FindVisibleTopWindowOfProcess(hiddenOnly, {}, {}, -1));
  EXPECT_GE(GetTickCount() - start, 500u);
}
