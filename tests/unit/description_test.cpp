// Reading the stored window descriptions.
#include <gtest/gtest.h>

#include "system/description.h"
#include "system/runtime.h"
#include "program_handlers.h"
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
  // The first and last controls pin down that the order of the stored text is kept.
  EXPECT_EQ("透明标签2", d.controls.front().name);
  EXPECT_EQ(ControlKind::Timer, d.controls.back().kind);
  EXPECT_FALSE(d.controls.back().visible);
  ASSERT_EQ(1u, d.menus.size());
  EXPECT_EQ("句柄菜单", d.menus[0].caption);
  EXPECT_EQ(9u, d.menus[0].items.size());
  // The two spaces must survive, so runs of blanks inside a caption are not collapsed.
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
    // Only a part of the message is looked for, so the rest of its wording can change freely.
    EXPECT_NE(std::string::npos, error.find(c.error)) << c.text << " -> " << error;
  }
}

TEST(DescriptionTest, EventsAreBoundOnlyWhereTheyAreRaised) {
  const char* text =
      "window W\n"
      "on created Made\n"
      "on resized Sized\n"
      "control e edit\n"
      "  on changed Typed\n"
      "  on lbuttondown Pressed\n"
      "control l listview\n"
      "  on rightclicked Menu\n"
      "control t timer\n"
      "  on tick Ticked\n";
  WindowDescription d;
  std::string error;
  ASSERT_TRUE(ParseWindowDescription(text, d, error)) << error;
  EXPECT_EQ((EventBindings{{Event::Created, "Made"}, {Event::Resized, "Sized"}}), d.events);
  EXPECT_EQ((EventBindings{{Event::Changed, "Typed"}, {Event::LButtonDown, "Pressed"}}), d.controls[0].events);
  EXPECT_EQ((EventBindings{{Event::RightClicked, "Menu"}}), d.controls[1].events);
  EXPECT_EQ((EventBindings{{Event::Tick, "Ticked"}}), d.controls[2].events);

  // A misspelt event, or one that the window or the control's kind never raises, would
  // leave its handler silently dead: the description is refused at its line.
  const struct {
    const char* text;
    const char* line;
    const char* word;
  } refused[] = {
      {"window W\non create Made\n", "line 2", "'create'"},
      {"window W\non clicked Made\n", "line 2", "'clicked'"},
      {"window W\ncontrol l listview\n  on clickd Row\n", "line 3", "'clickd'"},
      {"window W\ncontrol e edit\n  on Changed Typed\n", "line 3", "'Changed'"},
      {"window W\ncontrol e edit\n  on resized Typed\n", "line 3", "'resized'"},
      {"window W\ncontrol p picture\n  on changed Shown\n", "line 3", "'changed'"},
      {"window W\ncontrol t timer\n  on lbuttondown Pressed\n", "line 3", "'lbuttondown'"},
      {"window W\ncontrol l label\n  on tick Ticked\n", "line 3", "'tick'"},
  };
  for (const auto& c : refused) {
    WindowDescription refusedDescription;
    EXPECT_FALSE(ParseWindowDescription(c.text, refusedDescription, error)) << c.text;
    EXPECT_NE(std::string::npos, error.find(c.line)) << c.text << " -> " << error;
    EXPECT_NE(std::string::npos, error.find(c.word)) << c.text << " -> " << error;
  }
}

namespace {

// Goes down through submenus at any depth. A submenu entry adds only its children's handlers, and
// separators add nothing.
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
    // insert reports false for a name already in the set, which catches two bindings under one
    // name.
    EXPECT_TRUE(bound.insert(b[i].name).second) << "bound twice: " << b[i].name;
  }
  // A new window has to be added to this list, or its events go unchecked.
  for (const char* resource : {"WIN_MAIN", "WIN_TRANSPARENCY", "WIN_SNAPSHOT", "WIN_PROCESS_MANAGER",
                               "WIN_MODULE_LIST", "WIN_THREAD_LIST"}) {
    const WindowDescription d = testsupport::Described(resource);
    // Handler names come from three places: the window's own events, those of its controls, and
    // its menus.
    std::vector<std::string> names;
    for (const auto& e : d.events) names.push_back(e.second);
    for (const auto& c : d.controls)
      for (const auto& e : c.events) names.push_back(e.second);
    for (const auto& m : d.menus) CollectMenuHandlers(m.items, names);
    // Without this, a description that yielded no names would pass the loop below unchecked.
    EXPECT_FALSE(names.empty()) << resource;
    // The check runs one way: a bound handler that none of these windows uses is not reported.
    for (const auto& name : names) EXPECT_EQ(1u, bound.count(name)) << resource << ": " << name;
  }
}
