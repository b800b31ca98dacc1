#include "processes/url_encoding.h"

#include <windows.h>

namespace tarvik {
namespace {

bool IsKeptUnreserved(unsigned char b) {
  return b == '-' || b == '.' || (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

}  // namespace

Text UrlEncode(const Text& text, Optional<bool> keepUnreserved, Optional<bool> toUtf8) {
  if (text.empty()) return Text();
  const bool keep = keepUnreserved.value_or(false);
  const Text bytes = toUtf8.value_or(false) ? GbkToUtf8(text) : text;
  Text result;
  result.reserve(bytes.size() * 3);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (keep && IsKeptUnreserved(b)) {
      result.push_back(c);
    } else {
      result.push_back('%');
      result.push_back(HexDigitUpper(b >> 4));
      result.push_back(HexDigitUpper(b & 0xF));
    }
  }
  return result;
}

Text GbkToUtf8(const Text& text) {
  const ByteSet wide = MultiByteToWide(text, 936u);
  return WideToMultiByte(wide, 65001u);
}

ByteSet MultiByteToWide(const Text& text, Optional<unsigned> codePage) {
  if (text.empty()) return ByteSet();
  const UINT cp = codePage.value_or(65001u);
  const int n = MultiByteToWideChar(cp, 0, text.c_str(), -1, nullptr, 0);
  if (n <= 0) return ByteSet();
  ByteSet wide(static_cast<std::size_t>(n) * 2, 0);
  MultiByteToWideChar(cp, 0, text.c_str(), -1, reinterpret_cast<wchar_t*>(wide.data()), n);
  return wide;
}

Text WideToMultiByte(const ByteSet& wide, Optional<unsigned> codePage) {
  // Only the units before the first zero unit: a byte set without one is not read
  // beyond its end.
  std::size_t units = 0;
  while (units * 2 + 1 < wide.size() && (wide[units * 2] != 0 || wide[units * 2 + 1] != 0)) ++units;
  if (units == 0) return Text();
  std::wstring source(units, L'\0');
  for (std::size_t i = 0; i < units; ++i)
    source[i] = static_cast<wchar_t>(wide[i * 2] | (wide[i * 2 + 1] << 8));
  const UINT cp = codePage.value_or(0u);
  const int n = WideCharToMultiByte(cp, 0, source.data(), static_cast<int>(units), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return Text();
  Text out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(cp, 0, source.data(), static_cast<int>(units), &out[0], n, nullptr, nullptr);
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

}  // namespace tarvik
