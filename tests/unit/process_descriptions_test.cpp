// The stored descriptions of the process manager's windows: their pop-up menus in order.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "inspector/startup.h"
#include "system/description.h"
#include "system/runtime.h"
#include "support/descriptions.h"

using namespace tarvik;
using testsupport::Described;

namespace {

// Captions in order, "-" for a separator.
std::vector<std::string> MenuCaptions(const WindowDescription& d, const Text& menu) {
  std::vector<std::string> out;
  // Menus sharing the caption would have their items run together. No match gives an empty list,
  // which fails the comparisons below.
  for (const auto& m : d.menus)
    if (m.caption == menu)
      for (const auto& item : m.items) out.push_back(item.isSeparator ? "-" : item.caption);
  return out;
}

}  // namespace

TEST(ProcessDescriptions, MenusInTheirOrder) {
  // Whole lists are compared, so a missing, added or moved item fails as surely as a changed
  // caption. The three separators here split the items into groups of four, two, two and one.
  EXPECT_EQ((std::vector<std::string>{"刷新进程", "结束进程", "暂停进程", "恢复进程", "-", "定位文件", "在线搜索", "-",
                                      "进程模块", "进程线程", "-", "复制句柄"}),
            MenuCaptions(Described("WIN_PROCESS_MANAGER"), "进程菜单"));
  EXPECT_EQ((std::vector<std::string>{"复制基址", "定位模块"}), MenuCaptions(Described("WIN_MODULE_LIST"), "模块菜单"));
  EXPECT_EQ((std::vector<std::string>{"线程挂起", "线程恢复", "强制结束线程"}),
            MenuCaptions(Described("WIN_THREAD_LIST"), "线程菜单"));
}
