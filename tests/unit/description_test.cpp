// Reading the stored window descriptions.
#include <gtest/gtest.h>

#include "system/description.h"
#include "system/runtime.h"
#include "system/version_info.h"
#include "inspector/startup.h"
#include "support/descriptions.h"

#include <set>

using namespace tarvik;

TEST(DescriptionTest, StoredMainWindowReadsWhole) {
  const ByteSet bytes = LoadResourceBytes("WIN_MAIN");
  ASSERT_FALSE(bytes.empty());
  WindowDescription d;
  std::string error;
  ASSERT_TRUE(ParseWindowDescription(std::string(bytes.begin(), bytes.end()), d, error)) << error;
  EXPECT_EQ("Tarvik （Ombrelo） 1.0.0", d.caption);
  EXPECT_EQ(18u, d.controls.size());
  EXPECT_EQ("透明标签2", d.controls.front().name);
  EXPECT_EQ(ControlKind::Timer, d.controls.back().kind);
  EXPECT_FALSE(d.controls.back().visible);
  ASSERT_EQ(1u, d.menus.size());
  EXPECT_EQ("句柄菜单", d.menus[0].caption);
  EXPECT_EQ(9u, d.menus[0].items.size());
  EXPECT_EQ("复制  ID", d.menus[0].items[7].children[4].caption);
  EXPECT_EQ("OnHandleMenuCopyProcessId", d.menus[0].items[7].children[4].handler);
}

TEST(DescriptionTest, ErrorsNameTheLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"caption x\n", "no window line"},
      {"window W\nsize 10\n", "line 2"},
      {"window W\ncontrol a gizmo\n", "line 2"},
      {"window W\nmenu m\nitem a\n", "line 3"},
      {"window W\nmenu m\nitem a H\n", "menu without end"},
      {"window W\ncaption \"open\n", "line 2"},
      {"window W\nend\n", "line 2"},
      {"window W\ncontrol s slider\n  ticks 0\n", "line 3"},
      {"window W\ncontrol s slider\n  steps 1\n", "line 3"},
  };
  for (const auto& c : cases) {
    WindowDescription d;
    std::string error;
    EXPECT_FALSE(ParseWindowDescription(c.text, d, error)) << c.text;
    EXPECT_NE(std::string::npos, error.find(c.error)) << c.text << " -> " << error;
  }
}

TEST(VersionInfoTest, ReadsTheProgramsOwnVersionResource) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  FileVersionInfo info;
  info[3] = "stale";
  ASSERT_TRUE(ReadFileVersionInfo(path, info));
  EXPECT_EQ("1.0.0", info[1]);
  EXPECT_EQ("Tarvik window and process inspector", info[2]);
  EXPECT_EQ("Tarvik", info[3]);
  EXPECT_EQ("Tarvik developers", info[4]);
  EXPECT_EQ("Tarvik.exe", info[7]);
  EXPECT_EQ("Tarvik", info[8]);
  EXPECT_FALSE(info[10].empty()) << "the language of the one translation";
  EXPECT_EQ("", info[11]);
}

TEST(VersionInfoTest, FileWithoutVersionOrMissingGivesEmptyTexts) {
  FileVersionInfo info;
  info[2] = "stale";
  EXPECT_FALSE(ReadFileVersionInfo("C:\\no\\such\\file.exe", info));
  EXPECT_EQ("", info[2]);
  EXPECT_FALSE(ReadFileVersionInfo("", info));
}

TEST(VersionInfoTest, DamagedBlocksAreRefusedWithoutReadingOutside) {
  const ByteSet bytes = [] {
    HRSRC r = FindResourceA(nullptr, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16));
    const auto* p = static_cast<const std::uint8_t*>(LockResource(LoadResource(nullptr, r)));
    return ByteSet(p, p + SizeofResource(nullptr, r));
  }();
  ASSERT_GT(bytes.size(), 100u);
  VersionBlock whole;
  ASSERT_TRUE(ParseVersionBlock(bytes.data(), bytes.size(), whole));
  ASSERT_NE(nullptr, FindVersionString(whole, L"040904e4", L"productname"));
  for (std::size_t n = 0; n < bytes.size(); n += 7) {
    ByteSet cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
    VersionBlock b;
    ParseVersionBlock(cut.data(), cut.size(), b);  // must simply not crash
  }
}

namespace {

void CollectMenuHandlers(const std::vector<MenuItemDescription>& items, std::vector<std::string>& out) {
  for (const auto& item : items) {
    if (item.isSubmenu) CollectMenuHandlers(item.children, out);
    else if (!item.isSeparator) out.push_back(item.handler);
  }
}

}  // namespace

// A handler name bound nowhere would leave an event silently dead.
TEST(DescriptionTest, EveryEventOfEveryWindowIsBound) {
  int n = 0;
  const HandlerBinding* b = ProgramHandlers(n);
  std::set<std::string> bound;
  for (int i = 0; i < n; ++i) {
    EXPECT_NE(nullptr, b[i].handler) << b[i].name;
    EXPECT_TRUE(bound.insert(b[i].name).second) << "bound twice: " << b[i].name;
  }
  for (const char* resource : {"WIN_MAIN", "WIN_TRANSPARENCY", "WIN_SNAPSHOT", "WIN_PROCESS_MANAGER",
                               "WIN_MODULE_LIST", "WIN_THREAD_LIST"}) {
    const WindowDescription d = testsupport::Described(resource);
    std::vector<std::string> names;
    for (const auto& e : d.events) names.push_back(e.second);
    for (const auto& c : d.controls)
      for (const auto& e : c.events) names.push_back(e.second);
    for (const auto& m : d.menus) CollectMenuHandlers(m.items, names);
    EXPECT_FALSE(names.empty()) << resource;
    for (const auto& name : names) EXPECT_EQ(1u, bound.count(name)) << resource << ": " << name;
  }
}
