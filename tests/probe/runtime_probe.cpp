// A program built on the runtime for the tests that must watch a whole process: how it
// ends, with which exit code, and whether the exit routines ran.
//   runtime_probe exit  MARKER   the real program, with one more exit routine
//   runtime_probe fatal MARKER   a fatal runtime error after start-up
//   runtime_probe huge MARKER    an allocation larger than all the memory a process has
//   runtime_probe exhausted MARKER
//                                a small allocation once the program's allocator gives
//                                nothing more, as when every byte has been taken
//   runtime_probe picture MARKER a picture given to a picture box when nothing is left
//                                for it; the program goes on without it (exit code 4)
//   runtime_probe nothrow MARKER a huge allocation in the nothrow form, which gives
//                                nothing (exit code 4)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "inspector/main_window.h"
#include "inspector/startup.h"
#include "program_handlers.h"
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

// Where the allocations go, so that they are made and not left out as unused.
char* volatile g_kept = nullptr;
volatile std::size_t g_hugeSize = 0x7FFF0000u;

// While set, the program's allocator gives nothing at all. The system's own heaps are
// not touched: emptying them as well would take Wine's display connection down with the
// box, which is not what is looked at here.
volatile bool g_nothingLeft = false;

}  // namespace

// The allocator of this program: the standard one, which fails whenever g_nothingLeft is
// set, so that anything the fatal error path allocated would fail too.
void* operator new(std::size_t size) {
  for (;;) {
    void* block = g_nothingLeft ? nullptr : std::malloc(size ? size : 1);
    if (block) return block;
    const std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  g_marker = argv[2];
  tarvik::RuntimeStartup(nullptr, 0);
  tarvik::RegisterExitRoutine(MarkExit);
  if (mode == "exit") {
    int count = 0;
    const tarvik::HandlerBinding* handlers = tarvik::ProgramHandlers(count);
    return tarvik::RunProgram(handlers, count);
  }
  if (mode == "fatal") tarvik::FatalRuntimeError(7, "测试用的错误");
  if (mode == "huge") g_kept = new char[g_hugeSize];
  if (mode == "picture") {
    if (!tarvik::LoadWindow(tarvik::WindowId::Main, {}, false)) return 5;
    // A BMP file of 2 x 2 pixels at 24 bits: 54 header bytes and two rows of 8 bytes.
    tarvik::ByteSet bmp(70, 0);
    const unsigned char header[] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0,
                                    2, 0, 0, 0, 1, 0, 24, 0};
    std::copy(std::begin(header), std::end(header), bmp.begin());
    g_nothingLeft = true;
    tarvik::SetControlPicture(tarvik::mainwin::Preview, bmp);
    g_nothingLeft = false;
    return 4;
  }
  if (mode == "nothrow") {
    g_kept = new (std::nothrow) char[g_hugeSize];
    return g_kept ? 6 : 4;
  }
  if (mode == "exhausted") {
    g_nothingLeft = true;
    g_kept = new char[64];
  }
  return 3;
}
