// How the program ends: the exit routines once and exit code 0 when its last window
// closes; the fatal error box, no exit routine and exit code -1 otherwise.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/fixture_client.h"
#include "support/gui_driver.h"

namespace {

struct Child {
  PROCESS_INFORMATION pi{};
  bool ok = false;
  explicit Child(const std::string& commandLine) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    std::string line = commandLine;
    ok = CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi) != FALSE;
  }
  ~Child() {
    if (!ok) return;
    if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  DWORD WaitExit(DWORD ms) {
    DWORD code = 12345;
    if (WaitForSingleObject(pi.hProcess, ms) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
    return code;
  }
};

std::string MarkerPath(const char* name) {
  char dir[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, dir);
  std::string path = std::string(dir) + name;
  DeleteFileA(path.c_str());
  return path;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

HWND WaitForWindow(DWORD pid, const char* cls) {
  HWND found = nullptr;
  testsupport::PumpUntil([&] { return (found = testsupport::FindTopWindowOfProcess(pid, cls)) != nullptr; }, 15000);
  return found;
}

}  // namespace

TEST(ProgramExit, ClosingTheLastWindowRunsExitRoutinesOnceAndExitsWithZero) {
  const std::string marker = MarkerPath("tarvik_exit_marker.txt");
  Child tarvik("\"" + testsupport::ProgramFolder() + "runtime_probe.exe\" exit \"" + marker + "\"");
  ASSERT_TRUE(tarvik.ok);
  HWND main = WaitForWindow(tarvik.pi.dwProcessId, "TarvikWindow");
  ASSERT_NE(nullptr, main);
  // Esc, as the loop sees a key press in the window.
  PostMessageA(main, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(0u, tarvik.WaitExit(15000));
  EXPECT_EQ("exit\n", ReadAll(marker));
}

TEST(ProgramExit, AnOpenProcessManagerKeepsTheProgramRunningAfterTheMainWindowCloses) {
  const std::string marker = MarkerPath("tarvik_exit_marker2.txt");
  Child tarvik("\"" + testsupport::ProgramFolder() + "runtime_probe.exe\" exit \"" + marker + "\"");
  ASSERT_TRUE(tarvik.ok);
  HWND main = WaitForWindow(tarvik.pi.dwProcessId, "TarvikWindow");
  ASSERT_NE(nullptr, main);
  HWND label = nullptr;
  for (HWND c = GetWindow(main, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (testsupport::TextOf(c) == "进程管理") label = c;
  ASSERT_NE(nullptr, label);
  PostMessageA(label, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageA(label, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  HWND manager = nullptr;
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    manager = FindWindowA("TarvikWindow", " Quelbor 1.0.0");
    return manager != nullptr && IsWindowVisible(manager);
  }, 15000));
  PostMessageA(main, WM_KEYDOWN, VK_ESCAPE, 0);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !IsWindow(main); }, 5000));
  EXPECT_EQ(12345u, tarvik.WaitExit(500)) << "still running while the process manager is open";
  EXPECT_EQ("", ReadAll(marker));
  PostMessageA(manager, WM_CLOSE, 0, 0);
  EXPECT_EQ(0u, tarvik.WaitExit(15000));
  EXPECT_EQ("exit\n", ReadAll(marker)) << "the exit routines ran once";
}

TEST(ProgramExit, TheRealProgramEndsWithZeroWhenItsWindowCloses) {
  Child tarvik("\"" + testsupport::ProgramFolder() + "Tarvik.exe\"");
  ASSERT_TRUE(tarvik.ok);
  HWND main = WaitForWindow(tarvik.pi.dwProcessId, "TarvikWindow");
  ASSERT_NE(nullptr, main);
  EXPECT_EQ("Tarvik （Ombrelo） 1.0.0", testsupport::TextOf(main));
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(0u, tarvik.WaitExit(15000));
}

TEST(ProgramExit, FatalErrorShowsItsBoxAndEndsWithMinusOneWithoutExitRoutines) {
  struct Case {
    const char* mode;
    const char* text;
  };
  const Case cases[] = {
      {"fatal", "运行时出错!\r\n\r\n错误代码：7\r\n\r\n错误信息：测试用的错误"},
      // A failed allocation anywhere is the same fatal error, never an uncaught exception,
      // also when the allocator gives nothing more.
      {"huge", "运行时出错!\r\n\r\n错误信息：内存不足"},
      {"exhausted", "运行时出错!\r\n\r\n错误信息：内存不足"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::string marker = MarkerPath("tarvik_fatal_marker.txt");
    Child probe("\"" + testsupport::ProgramFolder() + "runtime_probe.exe\" " + c.mode + " \"" + marker + "\"");
    ASSERT_TRUE(probe.ok);
    HWND box = WaitForWindow(probe.pi.dwProcessId, nullptr);
    ASSERT_NE(nullptr, box) << "exit code " << probe.WaitExit(0);
    EXPECT_EQ("错误", testsupport::TextOf(box));
    EXPECT_EQ(nullptr, GetWindow(box, GW_OWNER));
    std::string text;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      if (testsupport::ClassOf(child) == "Static") text += testsupport::TextOf(child);
    EXPECT_NE(std::string::npos, text.find(c.text)) << text;
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(static_cast<DWORD>(-1), probe.WaitExit(15000));
    EXPECT_EQ("", ReadAll(marker));
  }
}

TEST(ProgramExit, AllocationsMadeToGoWithoutFailAndTheProgramGoesOn) {
  // The picture box tries a picture's memory and does without it; the nothrow form of
  // new gives nothing. Neither is the fatal error box.
  for (const char* mode : {"picture", "nothrow"}) {
    const std::string marker = MarkerPath("tarvik_fallback_marker.txt");
    Child probe("\"" + testsupport::ProgramFolder() + "runtime_probe.exe\" " + mode + " \"" + marker + "\"");
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(4u, probe.WaitExit(15000)) << mode;
  }
}
