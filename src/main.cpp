/*
 * Passes the table of handlers and its length to RunProgram, whose result becomes the exit code.
 */
#include <windows.h>

#include "inspector/startup.h"
#include "program_handlers.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  int count = 0;
  const tarvik::HandlerBinding* handlers = tarvik::ProgramHandlers(count);
  return tarvik::RunProgram(handlers, count);
}
