// Access rights asked of the system by number, where the names of the current headers
// stand for more than older systems grant.
#pragma once

#include <windows.h>

namespace tarvik {

// THREAD_ALL_ACCESS as the headers give it for systems before Windows Vista, so that it
// is granted on every system this runs on.
constexpr DWORD kThreadAllAccess = 0x1F03FF;

}  // namespace tarvik
