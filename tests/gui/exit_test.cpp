// How the program ends: the exit routines once and exit code 0 when its last window
// closes; the fatal error box, no exit routine and exit code -1 otherwise.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "support/child_process.h"
#include "support/files.h"
#include "support/fixture_client.h"
#include "support/gui_driver.h"

using testsupport::ChildProcess;
using testsupport::FreeTempPath;
using testsupport::ReadFileText;

namespace {

// The runtime probe in the given mode, writing its exit routines' marks to the file.
std::string ProbeCommand(const std::string& mode, const std::string& marker) {
  return "\"" + testsupport::ProgramFolder() + "runtime_probe.exe\" " + mode + " \"" + marker + "\"";
}

HWND WaitForWindow(DWORD pid, const char* cls) {
  HWND found = nullptr;
  testsupport::PumpUntil([&] { return (found = testsupport::FindTopWindowOfProcess(pid, cls)) != nullptr; }, 15000);
  return found;
}

// The runtime probe that ends when its windows close, once its main window is up.
struct ClosingProbe {
  explicit ClosingProbe(const char* markerName)
      : marker(FreeTempPath(markerName)),
        process(ProbeCommand("exit", marker)),
        main(WaitForWindow(process.pid(), "TarvikWindow")) {}
  const std::string marker;
  ChildProcess process;
  const HWND main;
};

}  // namespace

TEST(ProgramExit, ClosingTheLastWindowRunsExitRoutinesOnceAndExitsWithZero) {
  ClosingProbe probe("tarvik_exit_marker.txt");
  ASSERT_TRUE(probe.process.started());
  ASSERT_NE(nullptr, probe.main);
  // Esc, as the loop sees a key press in the window.
  PostMessageA(probe.main, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(0u, probe.process.ExitCodeWithin(15000));
  EXPECT_EQ("exit\n", ReadFileText(probe.marker));
}

TEST(ProgramExit, AnOpenProcessManagerKeepsTheProgramRunningAfterTheMainWindowCloses) {
  ClosingProbe probe("tarvik_exit_marker2.txt");
  ASSERT_TRUE(probe.process.started());
  HWND main = probe.main;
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
  EXPECT_EQ(STILL_ACTIVE, probe.process.ExitCodeWithin(500)) << "still running while the process manager is open";
  EXPECT_EQ("", ReadFileText(probe.marker));
  PostMessageA(manager, WM_CLOSE, 0, 0);
  EXPECT_EQ(0u, probe.process.ExitCodeWithin(15000));
  EXPECT_EQ("exit\n", ReadFileText(probe.marker)) << "the exit routines ran once";
}

TEST(ProgramExit, TheRealProgramEndsWithZeroWhenItsWindowCloses) {
  ChildProcess tarvik("\"" + testsupport::ProgramFolder() + "Tarvik.exe\"");
  ASSERT_TRUE(tarvik.started());
  HWND main = WaitForWindow(tarvik.pid(), "TarvikWindow");
  ASSERT_NE(nullptr, main);
  EXPECT_EQ("Tarvik （Ombrelo） 1.0.0", testsupport::TextOf(main));
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(0u, tarvik.ExitCodeWithin(15000));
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
    const std::string marker = FreeTempPath("tarvik_fatal_marker.txt");
    ChildProcess probe(ProbeCommand(c.mode, marker));
    ASSERT_TRUE(probe.started());
    HWND box = WaitForWindow(probe.pid(), nullptr);
    ASSERT_NE(nullptr, box) << "exit code " << probe.ExitCodeWithin(0);
    EXPECT_EQ("错误", testsupport::TextOf(box));
    EXPECT_EQ(nullptr, GetWindow(box, GW_OWNER));
    const std::string text = testsupport::MessageBoxText(box);
    EXPECT_NE(std::string::npos, text.find(c.text)) << text;
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(static_cast<DWORD>(-1), probe.ExitCodeWithin(15000));
    EXPECT_EQ("", ReadFileText(marker));
  }
}

TEST(ProgramExit, AllocationsMadeToGoWithoutFailAndTheProgramGoesOn) {
  // The picture box tries a picture's memory and does without it; the nothrow form of
  // new gives nothing. Neither is the fatal error box.
  for (const char* mode : {"picture", "nothrow"}) {
    ChildProcess probe(ProbeCommand(mode, FreeTempPath("tarvik_fallback_marker.txt")));
    ASSERT_TRUE(probe.started());
    EXPECT_EQ(4u, probe.ExitCodeWithin(15000)) << mode;
  }
}
