// Facts about single windows and the two window enumerations, against the fixture's
// family of windows.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "inspector/globals.h"
#include "inspector/window_queries.h"
#include "support/fixture_client.h"

using namespace tarvik;
using testsupport::FixtureProcess;

namespace {

// Sixty bytes long. A 50-byte buffer keeps 49 of them before the terminator, so the name is cut
// after "_012345".
const char kLongClass[] = "FixtureClassNameThatIsLongerThanFiftyBytes_0123456789abcdefg";
// The literal is split because F is a hex digit and would otherwise be read as part of the \x41
// escape. In GBK the two bytes form one character whose second byte equals ASCII 'A'.
const char kGbkClass[] = "\x81\x41" "Fixture";

// One fixture process serves the whole suite, so the tests only read its windows and must leave
// them unchanged for the next test.
class WindowQueries : public testing::Test {
 protected:
  static void SetUpTestSuite() { family_ = new FixtureProcess("family"); }
  static void TearDownTestSuite() {
    delete family_;
    family_ = nullptr;
  }
  // A fatal failure here makes gtest skip the test body, so no test looks up windows of a fixture
  // that did not start.
  void SetUp() override { ASSERT_TRUE(family_->ready()); }
  static HWND W(const char* key) { return family_->window(key); }
  // The handle as the 32-bit number that the records and handle arrays hold.
  static std::int32_t H(const char* key) { return FromHwnd(W(key)); }
  static FixtureProcess* family_;
};
FixtureProcess* WindowQueries::family_ = nullptr;

}  // namespace

TEST_F(WindowQueries, TellTheFactsOfEachWindow) {
  struct Case {
    const char* key;
    int shown;
    const char* title;
    const char* className;  // as the 50-byte query gives it
    const char* parent;     // nullptr: none
    const char* rootOwner;
  };
  // Named rather than temporary because the table below keeps its c_str() pointer until the loop
  // ends.
  const std::string longClass49(kLongClass, 49);
  const Case cases[] = {
      {"top", 1, "Family top", "FixtureTop", nullptr, "top"},
      {"child1", 1, "Child one", "FixtureChild", "top", "top"},
      {"child111", 1, "", "FixtureLeaf", "child11", "top"},
      {"child2", 0, "Child two", kGbkClass, "top", "top"},
      {"popup", 1, "中文标题", "FixturePopup", "top", "top"},  // an owned pop-up's parent is its owner
      {"popupchild", 1, "Popup child", "FixtureChild", "popup", "top"},
      {"hidden", 0, "Hidden top", "FixtureHidden", nullptr, "hidden"},
      {"longclass", 1, "Long class", longClass49.c_str(), nullptr, "longclass"},
  };
  const std::int32_t pid = static_cast<std::int32_t>(family_->pid());
  const std::int32_t tid = static_cast<std::int32_t>(family_->number("thread"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    HWND w = W(c.key);
    EXPECT_TRUE(IsWindowHandleValid(w));
    EXPECT_EQ(c.shown, IsWindowShown(w));
    EXPECT_EQ(pid, ProcessIdOfWindow(w));
    EXPECT_EQ(tid, ThreadIdOfWindow(w));
    EXPECT_EQ(c.title, TitleOfWindow(w));
    EXPECT_EQ(c.className, ClassNameOfWindow(w));
    EXPECT_EQ(c.parent ? W(c.parent) : nullptr, ParentOfWindow(w));
    // The root owner climbs through parents and owners alike: popupchild leads to popup, and
    // popup's owner leads on to top. A window with neither, such as hidden, is its own root owner.
    EXPECT_EQ(W(c.rootOwner), RootOwnerOfWindow(w));
  }
}

TEST_F(WindowQueries, GiveNothingForAHandleThatIsNoWindow) {
  HWND gone = CreateWindowExA(0, "STATIC", "gone", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  // The cast gives both list elements the type HWND; a bare nullptr would leave the list's type
  // undeducible.
  for (HWND w : {static_cast<HWND>(nullptr), gone}) {
    EXPECT_FALSE(IsWindowHandleValid(w));
    EXPECT_EQ(0, IsWindowShown(w));
    EXPECT_EQ(0, ProcessIdOfWindow(w));
    EXPECT_EQ(0, ThreadIdOfWindow(w));
    EXPECT_EQ("", TitleOfWindow(w));
    EXPECT_EQ("", ClassNameOfWindow(w));
    EXPECT_EQ(nullptr, ParentOfWindow(w));
    EXPECT_EQ(nullptr, RootOwnerOfWindow(w));
  }
}

TEST_F(WindowQueries, TopLevelTableHoldsEveryTopLevelWindowOnceAndNoChild) {
  // The made-up record with handle 1 shows that the call replaces the caller's contents instead of
  // appending to them.
  std::vector<WindowRecord> first{WindowRecord{1, 2, 3, "stale", "stale"}};
  const std::int32_t count = EnumTopLevelWindows(first);
  EXPECT_EQ(static_cast<std::int32_t>(first.size()), count);
  EXPECT_TRUE(TopLevelWindowRecords.empty());
  auto find = [&](std::int32_t handle) {
    // Counting, rather than finding, also catches a window listed twice.
    return std::count_if(first.begin(), first.end(), [&](const WindowRecord& r) { return r.handle == handle; });
  };
  EXPECT_EQ(0, find(1));
  // Popup belongs here although its parent query gives top: it is owned, not a child. Hidden shows
  // that visibility does not matter.
  for (const char* key : {"top", "popup", "hidden", "longclass", "plain", "zero"}) EXPECT_EQ(1, find(H(key))) << key;
  for (const char* key : {"child1", "child111", "popupchild"}) EXPECT_EQ(0, find(H(key))) << key;
  const auto top = std::find_if(first.begin(), first.end(), [&](const WindowRecord& r) { return r.handle == H("top"); });
  ASSERT_NE(first.end(), top);
  EXPECT_EQ(static_cast<std::int32_t>(family_->pid()), top->processId);
  EXPECT_EQ(static_cast<std::int32_t>(family_->number("thread")), top->threadId);
  EXPECT_EQ("Family top", top->title);
  EXPECT_EQ("FixtureTop", top->className);

  // A second table is a table of its own.
  std::vector<WindowRecord> second;
  EnumTopLevelWindows(second);
  EXPECT_TRUE(TopLevelWindowRecords.empty());
  // Distinct addresses, and a second table that survives clearing the first, show that the two
  // results share no storage.
  EXPECT_NE(&first[0].title, &second[0].title);
  first.clear();
  EXPECT_FALSE(second.empty());
}

TEST_F(WindowQueries, DescendantsComeInTheSystemsOrderFilteredByClass) {
  struct Case {
    const char* name;
    Optional<Text> filter;
    std::vector<const char*> expected;
  };
  // Depth first: each window is followed by its own descendants before its next sibling.
  const std::vector<const char*> all = {"child1", "child11", "child111", "child2"};
  // Only a wholly blank filter means no filter; spaces around a name count. Case is ignored for
  // ASCII letters but not inside a double-byte character: folding byte by byte would turn 81 61
  // into 81 41 and wrongly match child2.
  const Case cases[] = {
      {"no filter", {}, all},
      {"empty filter", Text(), all},
      {"ASCII spaces", Text("   "), all},
      {"full-width spaces", Text("\xA1\xA1\xA1\xA1"), all},
      {"mixed spaces", Text(" \xA1\xA1 "), all},
      {"other case", Text("fixtureCHILD"), {"child1", "child11"}},
      {"leading space", Text(" FixtureChild"), {}},
      {"trailing space", Text("FixtureChild "), {}},
      {"GBK class, ASCII part in other case", Text("\x81\x41" "FIXTURE"), {"child2"}},
      {"GBK second byte is not a letter", Text("\x81\x61" "Fixture"), {}},
      {"no such class", Text("Nothing"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The leftover 42 must vanish even when no class matches, since the parent does have
    // descendants.
    std::vector<std::int32_t> handles{42};
    const std::int32_t count = EnumChildWindowsFiltered(W("top"), handles, c.filter);
    std::vector<std::int32_t> expected;
    for (const char* key : c.expected) expected.push_back(H(key));
    EXPECT_EQ(expected, handles);
    EXPECT_EQ(static_cast<std::int32_t>(expected.size()), count);
    EXPECT_TRUE(ChildWindowHandles.empty());
  }
}

TEST_F(WindowQueries, AWindowWithoutChildrenLeavesTheCallersArrayAsItWas) {
  std::vector<std::int32_t> handles{7, 8, 9};
  // With no descendants at all the array is untouched, and the result is its present size, 3, not
  // the number of windows found.
  EXPECT_EQ(3, EnumChildWindowsFiltered(W("plain"), handles));
  EXPECT_EQ((std::vector<std::int32_t>{7, 8, 9}), handles);
  std::vector<std::int32_t> fresh;
  EXPECT_EQ(0, EnumChildWindowsFiltered(W("plain"), fresh));
  EXPECT_TRUE(fresh.empty());
}

TEST_F(WindowQueries, ChildCollectorStopsAtHandleZero) {
  ChildWindowHandles.clear();
  const Text filter;
  // A false result tells a window enumeration to stop, a true one to go on. The filter travels as
  // a pointer in the LPARAM, so it must outlive the call.
  EXPECT_FALSE(CollectChildWindow(nullptr, reinterpret_cast<LPARAM>(&filter)));
  EXPECT_TRUE(ChildWindowHandles.empty());
  EXPECT_TRUE(CollectChildWindow(W("child1"), reinterpret_cast<LPARAM>(&filter)));
  EXPECT_EQ(std::vector<std::int32_t>{H("child1")}, ChildWindowHandles);
  // Called directly, the collector leaves its handle in the global list, which is emptied here so
  // that nothing carries over to other tests.
  ChildWindowHandles.clear();
}
