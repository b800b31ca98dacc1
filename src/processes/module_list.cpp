/*
 * Fills and serves the list of modules of the selected process. Opening the window leads to its
 * created handler, which takes the process ID from the process manager's selection, snapshots the
 * modules and writes one row for each. The menu handlers keep no module data of their own: they
 * read the cells of the selected row back, so the cell texts are also their input.
 */
#include "processes/module_list.h"

#include <cmath>

#include "processes/process_actions.h"
#include "processes/process_windows.h"
#include "system/toolhelp.h"

namespace tarvik {
namespace {

Text SelectedModuleCell(int column) {
  return ListViewGetItemText(procwin::ModuleList, ListViewSelectedIndex(procwin::ModuleList), column);
}

}  // namespace

// Entries from an earlier call are dropped first, so a failed snapshot leaves the vector empty and
// the result 0.
int EnumModuleEntries(std::int32_t processId, std::vector<MODULEENTRY32>& entries) {
  entries.clear();
  ForEachToolhelpEntry<MODULEENTRY32>(TH32CS_SNAPMODULE, static_cast<DWORD>(processId), [&](const MODULEENTRY32& e) {
    entries.push_back(e);
    // True keeps the walk going; false would end it after this entry.
    return true;
  });
  return static_cast<int>(entries.size());
}

Text ModuleSizeText(DWORD moduleBytes) {
  // Scaling by 100 around the rounding keeps two decimals: 1572864 bytes give 1.5, while 4096
  // bytes give 0.39 hundredths and so 0. The exact byte count after it keeps small modules
  // distinguishable.
  const double megabytes = std::round(static_cast<double>(moduleBytes) / 1048576.0 * 100.0) / 100.0;
  return ToText(megabytes) + " MB （" + ToText(static_cast<int>(moduleBytes)) + " Byte）";
}

void FillModuleList() {
  using namespace ModuleListRow;
  const Ctl& list = procwin::ModuleList;
  std::vector<MODULEENTRY32> entries;
  EnumModuleEntries(SelectedProcessId(), entries);
  FileVersionInfo version;
  for (const MODULEENTRY32& e : entries) {
    const Text path = ToolhelpText(e.szExePath);
    ReadFileVersionInfo(path, version);
    const int row = ListViewAppendNumberedRow(list);
    ListViewSetItemText(list, row, kName, ToolhelpText(e.szModule));
    // The base is written in decimal, so 0x400000 shows as 4194304, and OnModuleMenuCopyBase
    // copies it in that form.
    ListViewSetItemText(list, row, kBase, ToText(static_cast<int>(reinterpret_cast<INT_PTR>(e.hModule))));
    ListViewSetItemText(list, row, kSize, ModuleSizeText(e.modBaseSize));
    ListViewSetItemText(list, row, kFileDescription, version[FileVersionInfo::kFileDescription]);
    ListViewSetItemText(list, row, kPath, path);
    ListViewSetItemText(list, row, kCompanyName, version[FileVersionInfo::kCompanyName]);
  }
}

void OnProcessMenuShowModules(const EventArgs&) { LoadWindow(WindowId::ModuleList, {}, true); }

void OnModuleListWindowCreated(const EventArgs&) { FillModuleList(); }

void OnModuleListWindowResized(const EventArgs&) { FitControlToWindow(procwin::ModuleList); }

void OnModuleListRightClicked(const EventArgs&) { PopupMenu(WindowId::ModuleList, "模块菜单"); }

void OnModuleMenuCopyBase(const EventArgs&) { SetClipboardText(SelectedModuleCell(ModuleListRow::kBase)); }

void OnModuleMenuLocateModule(const EventArgs&) {
  // A negative index means that no row is selected, so there is no path to locate.
  if (ListViewSelectedIndex(procwin::ModuleList) < 0) return;
  OpenFolderAndSelectFile(SelectedModuleCell(ModuleListRow::kPath));
}

}  // namespace tarvik
