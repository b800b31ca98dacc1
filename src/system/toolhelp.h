// Walks over the entries of a Toolhelp snapshot: processes, modules or threads.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include <cstddef>

#include "common/text.h"
#include "system/handles.h"

namespace tarvik {
namespace toolhelp {

inline BOOL First(HANDLE s, PROCESSENTRY32& e) { return Process32First(s, &e); }
inline BOOL Next(HANDLE s, PROCESSENTRY32& e) { return Process32Next(s, &e); }
inline BOOL First(HANDLE s, MODULEENTRY32& e) { return Module32First(s, &e); }
inline BOOL Next(HANDLE s, MODULEENTRY32& e) { return Module32Next(s, &e); }
inline BOOL First(HANDLE s, THREADENTRY32& e) { return Thread32First(s, &e); }
inline BOOL Next(HANDLE s, THREADENTRY32& e) { return Thread32Next(s, &e); }

}  // namespace toolhelp

// Makes a snapshot (CreateToolhelp32Snapshot(flags, processId)) and calls visit(entry)
// for its entries of the given kind in snapshot order, until visit returns false or the
// entries run out. Each entry starts zero-filled with dwSize set to its full size. False
// when the snapshot cannot be made; visit is then never called.
template <class Entry, class Visit>
bool ForEachToolhelpEntry(DWORD flags, DWORD processId, Visit visit) {
  UniqueHandle snapshot(CreateToolhelp32Snapshot(flags, processId));
  if (!snapshot) return false;
  Entry entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = toolhelp::First(snapshot.get(), entry); more; more = toolhelp::Next(snapshot.get(), entry))
    if (!visit(static_cast<const Entry&>(entry))) break;
  return true;
}

// A text field of an entry (szExeFile, szModule, szExePath) up to its first zero byte,
// never beyond the field.
template <std::size_t N>
Text ToolhelpText(const char (&field)[N]) {
  std::size_t n = 0;
  while (n < N && field[n] != 0) ++n;
  return Text(field, n);
}

}  // namespace tarvik
