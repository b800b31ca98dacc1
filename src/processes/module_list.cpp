#include "processes/module_list.h"

#include <cmath>

#include "processes/process_actions.h"
#include "processes/process_windows.h"
#include "system/handles.h"

namespace tarvik {
namespace {

Text Terminated(const char* field, std::size_t size) {
  std::size_t n = 0;
  while (n < size && field[n] != 0) ++n;
  return Text(field, n);
}

Text SelectedModuleCell(int column) {
  return ListViewGetItemText(procwin::ModuleList, ListViewSelectedIndex(procwin::ModuleList), column);
}

}  // namespace

int EnumModuleEntries(std::int32_t processId, std::vector<MODULEENTRY32>& entries) {
  entries.clear();
  UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, static_cast<DWORD>(processId)));
  if (!snapshot) return 0;
  MODULEENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Module32First(snapshot.get(), &entry); more; more = Module32Next(snapshot.get(), &entry))
    entries.push_back(entry);
  return static_cast<int>(entries.size());
}

Text ModuleSizeText(DWORD moduleBytes) {
  const double megabytes = std::round(static_cast<double>(moduleBytes) / 1048576.0 * 100.0) / 100.0;
  return ToText(megabytes) + " MB （" + ToText(static_cast<int>(moduleBytes)) + " Byte）";
}

void FillModuleList() {
  const Ctl& list = procwin::ModuleList;
  std::vector<MODULEENTRY32> entries;
  EnumModuleEntries(SelectedProcessId(), entries);
  FileVersionInfo version;
  for (const MODULEENTRY32& e : entries) {
    const Text name = Terminated(e.szModule, sizeof e.szModule);
    const Text path = Terminated(e.szExePath, sizeof e.szExePath);
    const Text size = ModuleSizeText(e.modBaseSize);
    ReadFileVersionInfo(path, version);
    ListViewInsertItem(list, ToText(ListViewItemCount(list) + 1));
    const int row = ListViewItemCount(list) - 1;
    ListViewSetItemText(list, row, 1, name);
    ListViewSetItemText(list, row, 2, ToText(static_cast<int>(reinterpret_cast<INT_PTR>(e.hModule))));
    ListViewSetItemText(list, row, 3, size);
    ListViewSetItemText(list, row, 4, version[2]);
    ListViewSetItemText(list, row, 5, path);
    ListViewSetItemText(list, row, 6, version[4]);
  }
}

void OnProcessMenuShowModules(const EventArgs&) { LoadWindow(WindowId::ModuleList, {}, true); }

void OnModuleListWindowCreated(const EventArgs&) { FillModuleList(); }

void OnModuleListWindowResized(const EventArgs&) {
  SetControlWidth(procwin::ModuleList, GetWindowWidth(WindowId::ModuleList) - 16);
  SetControlHeight(procwin::ModuleList, GetWindowHeight(WindowId::ModuleList) - 38);
}

void OnModuleListRightClicked(const EventArgs&) { PopupMenu(WindowId::ModuleList, "模块菜单"); }

void OnModuleMenuCopyBase(const EventArgs&) { SetClipboardText(SelectedModuleCell(2)); }

void OnModuleMenuLocateModule(const EventArgs&) {
  if (ListViewSelectedIndex(procwin::ModuleList) < 0) return;
  OpenFolderAndSelectFile(SelectedModuleCell(5));
}

}  // namespace tarvik
