// The stored descriptions of the process manager's windows against the handlers the
// program binds: a name that is bound nowhere would leave an event silently dead.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "inspector/startup.h"
#include "system/description.h"
#include "system/runtime.h"

using namespace tarvik;

namespace {

WindowDescription Described(const char* resource) {
  const ByteSet bytes = LoadResourceBytes(resource);
  WindowDescription d;
  std::string error;
  EXPECT_FALSE(bytes.empty()) << resource;
  EXPECT_TRUE(ParseWindowDescription(std::string(bytes.begin(), bytes.end()), d, error)) << resource << " " << error;
  return d;
}

std::set<std::string> BoundNames() {
  int n = 0;
  const HandlerBinding* b = ProgramHandlers(n);
  std::set<std::string> names;
  for (int i = 0; i < n; ++i) {
    EXPECT_NE(nullptr, b[i].handler) << b[i].name;
    names.insert(b[i].name);
  }
  return names;
}

// Captions in order, "-" for a separator.
std::vector<std::string> MenuCaptions(const WindowDescription& d, const Text& menu) {
  std::vector<std::string> out;
  for (const auto& m : d.menus)
    if (m.caption == menu)
      for (const auto& item : m.items) out.push_back(item.isSeparator ? "-" : item.caption);
  return out;
}

}  // namespace

TEST(ProcessDescriptions, EveryEventIsBound) {
  const std::set<std::string> bound = BoundNames();
  for (const char* resource : {"WIN_PROCESS_MANAGER", "WIN_MODULE_LIST", "WIN_THREAD_LIST", "WIN_MAIN"}) {
    const WindowDescription d = Described(resource);
    std::vector<std::string> names;
    for (const auto& e : d.events) names.push_back(e.second);
    for (const auto& c : d.controls)
      for (const auto& e : c.events) names.push_back(e.second);
    for (const auto& m : d.menus)
      for (const auto& item : m.items)
        if (!item.isSeparator && !item.isSubmenu) names.push_back(item.handler);
    // The main window's own handlers belong to the inspector; of it only ours are checked.
    for (const auto& name : names) {
      if (std::string(resource) != "WIN_MAIN" || name.rfind("OnProcessManager", 0) == 0) {
        EXPECT_EQ(1u, bound.count(name)) << resource << ": " << name;
      }
    }
  }
}

TEST(ProcessDescriptions, MenusInTheirOrder) {
  EXPECT_EQ((std::vector<std::string>{"刷新进程", "结束进程", "暂停进程", "恢复进程", "-", "定位文件", "在线搜索", "-",
                                      "进程模块", "进程线程", "-", "复制句柄"}),
            MenuCaptions(Described("WIN_PROCESS_MANAGER"), "进程菜单"));
  EXPECT_EQ((std::vector<std::string>{"复制基址", "定位模块"}), MenuCaptions(Described("WIN_MODULE_LIST"), "模块菜单"));
  EXPECT_EQ((std::vector<std::string>{"线程挂起", "线程恢复", "强制结束线程"}),
            MenuCaptions(Described("WIN_THREAD_LIST"), "线程菜单"));
}
