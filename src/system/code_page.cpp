/*
 * Converts text between a code page and UTF-16 in two passes: Windows is first asked for the
 * length, then fills a string of exactly that size. The source length is passed explicitly, so no
 * terminator is counted or appended.
 */
#include "system/code_page.h"

#include <windows.h>

#include <climits>

namespace tarvik {

Text WideToCodePage(const wchar_t* units, std::size_t count, unsigned codePage, unsigned long flags) {
  // The Windows call takes an int length and refuses zero.
  if (count == 0 || count > INT_MAX) return Text();
  const int length = static_cast<int>(count);
  const int n = WideCharToMultiByte(codePage, flags, units, length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return Text();
  Text out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(codePage, flags, units, length, &out[0], n, nullptr, nullptr);
  return out;
}

std::wstring CodePageToWide(const Text& bytes, unsigned codePage) {
  if (bytes.empty() || bytes.size() > INT_MAX) return std::wstring();
  const int length = static_cast<int>(bytes.size());
  const int n = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), length, &wide[0], n);
  return wide;
}

}  // namespace tarvik
