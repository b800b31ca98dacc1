#include "processes/url_encoding.h"

#include "system/code_page.h"

namespace tarvik {
namespace {

bool IsKeptUnreserved(unsigned char b) {
  return b == '-' || b == '.' || (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

char HexDigitUpper(unsigned value) { return "0123456789ABCDEF"[value & 0xF]; }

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
  // The text up to its first zero byte, with that zero: the result ends with a zero unit.
  Text terminated = text.c_str();
  terminated.push_back('\0');
  const std::wstring units = CodePageToWide(terminated, codePage.value_or(65001u));
  ByteSet wide;
  wide.reserve(units.size() * 2);
  for (const wchar_t unit : units) {
    wide.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    wide.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return wide;
}

Text WideToMultiByte(const ByteSet& wide, Optional<unsigned> codePage) {
  // Only the units before the first zero unit: a byte set without one is not read
  // beyond its end.
  std::wstring units;
  for (std::size_t i = 0; i + 1 < wide.size() && (wide[i] != 0 || wide[i + 1] != 0); i += 2)
    units.push_back(static_cast<wchar_t>(wide[i] | (wide[i + 1] << 8)));
  return WideToCodePage(units.data(), units.size(), codePage.value_or(0u));
}

}  // namespace tarvik
