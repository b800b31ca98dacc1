#include "inspector/window_queries.h"

namespace tarvik {

std::int32_t IsWindowShown(HWND window) { return IsWindowVisible(window); }

bool IsWindowHandleValid(HWND window) { return IsWindow(window) != 0; }

Text TitleOfWindow(HWND window) {
  const int length = GetWindowTextLengthA(window);
  // A failed call leaves the zero-filled buffer, so the title is then empty.
  std::string buffer(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
  GetWindowTextA(window, &buffer[0], static_cast<int>(buffer.size()));
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return buffer;
}

Text ClassNameOfWindow(HWND window) {
  char buffer[50] = {};
  GetClassNameA(window, buffer, sizeof buffer);
  buffer[sizeof buffer - 1] = '\0';
  return buffer;
}

HWND ParentOfWindow(HWND window) { return GetParent(window); }

HWND RootOwnerOfWindow(HWND window) {
  // Some systems answer a handle that is no window with the handle itself (or, for
  // HWND_MESSAGE, a window tree of their own); a handle that is no window has no owner.
  if (!IsWindow(window)) return nullptr;
  return GetAncestor(window, GA_ROOTOWNER);
}

BOOL CALLBACK CollectWindowRecord(HWND window, LPARAM) {
  WindowRecord record;
  record.handle = FromHwnd(window);
  record.processId = ProcessIdOfWindow(window);
  record.threadId = ThreadIdOfWindow(window);
  record.title = TitleOfWindow(window);
  record.className = ClassNameOfWindow(window);
  TopLevelWindowRecords.push_back(std::move(record));
  return TRUE;
}

std::int32_t EnumTopLevelWindows(std::vector<WindowRecord>& records) {
  EnumWindows(CollectWindowRecord, 0);
  records = TopLevelWindowRecords;
  std::vector<WindowRecord>().swap(TopLevelWindowRecords);
  return static_cast<std::int32_t>(records.size());
}

Text NormalizeClassFilter(const Text& filter) {
  for (std::size_t i = 0; i < filter.size();) {
    if (filter[i] == ' ') {
      ++i;
    } else if (i + 1 < filter.size() && static_cast<unsigned char>(filter[i]) == 0xA1 &&
               static_cast<unsigned char>(filter[i + 1]) == 0xA1) {
      i += 2;
    } else {
      return filter;
    }
  }
  return Text();
}

BOOL CALLBACK CollectChildWindow(HWND window, LPARAM filterAddress) {
  if (!window) return FALSE;
  const Text& filter = *reinterpret_cast<const Text*>(filterAddress);
  // Without a filter the class name decides nothing: not asking for it saves a query of
  // the system per descendant, which the window list then makes once for its row.
  if (filter.empty() || ToLowerCase(filter) == ToLowerCase(ClassNameOfWindow(window)))
    ChildWindowHandles.push_back(FromHwnd(window));
  return TRUE;
}

std::int32_t EnumChildWindowsFiltered(HWND parent, std::vector<std::int32_t>& handles,
                                      const Optional<Text>& classFilter) {
  ChildWindowHandles.clear();
  const Text filter = NormalizeClassFilter(classFilter.value_or(Text()));
  if (EnumChildWindows(parent, CollectChildWindow, reinterpret_cast<LPARAM>(&filter))) {
    handles = ChildWindowHandles;
    ChildWindowHandles.clear();
  }
  // On failure the collected handles stay in the store until the next call.
  return static_cast<std::int32_t>(handles.size());
}

}  // namespace tarvik
