// The modal list of the modules of the process selected in the process manager.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include <cstdint>
#include <vector>

#include "system/runtime.h"

namespace tarvik {

void FillModuleList();
// Copies of the process's module entries in snapshot order; 0 when it cannot be listed.
int EnumModuleEntries(std::int32_t processId, std::vector<MODULEENTRY32>& entries);
// "1.18 MB （1234567 Byte）": megabytes rounded to two decimals, then the byte count.
Text ModuleSizeText(DWORD moduleBytes);

void OnProcessMenuShowModules(const EventArgs&);
void OnModuleListWindowCreated(const EventArgs&);
void OnModuleListWindowResized(const EventArgs&);
void OnModuleListRightClicked(const EventArgs&);
void OnModuleMenuCopyBase(const EventArgs&);
void OnModuleMenuLocateModule(const EventArgs&);

}  // namespace tarvik
