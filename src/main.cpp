#include <windows.h>

#include "inspector/startup.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return tarvik::RunProgram(); }
