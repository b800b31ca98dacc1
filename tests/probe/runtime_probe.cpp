// A program built on the runtime for the tests that must watch a whole process: how it
// ends, with which exit code, and whether the exit routines ran.
//   runtime_probe exit  MARKER   the real program, with one more exit routine
//   runtime_probe fatal MARKER   a fatal runtime error after start-up
#include <windows.h>

#include <cstdio>
#include <string>

#include "inspector/startup.h"
#include "system/runtime.h"

namespace {

std::string g_marker;

// Appends one line to the marker file, so the test can count the runs.
void MarkExit() {
  if (FILE* f = std::fopen(g_marker.c_str(), "ab")) {
    std::fputs("exit\n", f);
    std::fclose(f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  g_marker = argv[2];
  tarvik::RuntimeStartup(nullptr, 0);
  tarvik::RegisterExitRoutine(MarkExit);
  if (mode == "exit") return tarvik::RunProgram();
  if (mode == "fatal") tarvik::FatalRuntimeError(7, "测试用的错误");
  return 3;
}
