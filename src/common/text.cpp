#include "common/text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tarvik {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char RaiseAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Length in bytes of the character unit that starts at pos.
std::size_t UnitLength(const Text& text, std::size_t pos) {
  // A lead byte at the very end counts as one byte, so no byte past the end is read and stepping
  // stops exactly at the size.
  return (StartsDoubleByteUnit(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size()) ? 2 : 1;
}

// A copy with every single-byte unit mapped; double-byte units stay as they are.
Text MapSingleBytes(const Text& text, char (*map)(char)) {
  Text out = text;
  for (std::size_t i = 0; i < out.size(); i += UnitLength(out, i))
    if (UnitLength(out, i) == 1) out[i] = map(out[i]);
  return out;
}

bool MatchesAt(const Text& text, std::size_t pos, const Text& sought, bool ignoreCase) {
  // The subtraction is unsigned and needs pos to be no greater than the text's size; FindText's
  // loop ensures that.
  if (text.size() - pos < sought.size()) return false;
  for (std::size_t j = 0; j < sought.size();) {
    const std::size_t n = UnitLength(sought, j);
    if (n == 2) {
      // Pairs are compared exactly even when case is ignored, since second bytes 0x41 and 0x61
      // belong to different characters.
      if (text[pos + j] != sought[j] || text[pos + j + 1] != sought[j + 1]) return false;
    } else {
      const char a = text[pos + j];
      const char b = sought[j];
      if (ignoreCase ? FoldAscii(a) != FoldAscii(b) : a != b) return false;
    }
    j += n;
  }
  return true;
}

}  // namespace

Text NarrowNumberForms(const Text& value) {
  Text out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    if (!StartsDoubleByteUnit(c) || i + 1 >= value.size()) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    const unsigned char d = static_cast<unsigned char>(value[i + 1]);
    if (c == 0xA3 && d >= 0xA1 && d <= 0xFE) {
      // The full-width forms lie 0x80 above ASCII in their second byte: A3 B1 becomes 0x31, the
      // digit 1.
      out.push_back(static_cast<char>(d - 0x80));
    } else if (c == 0xA1 && d == 0xA1) {
      out.push_back(' ');
    } else if (c == 0xA1 && d == 0xAB) {
      out.push_back('~');
    } else if (c == 0xA1 && (d == 0xEE || d == 0xEF)) {
      out.push_back('*');
    } else {
      out.push_back(static_cast<char>(c));
      out.push_back(static_cast<char>(d));
    }
    ++i;
  }
  return out;
}

double ToNumber(const Text& value) {
  const Text s = NarrowNumberForms(value);
  std::size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  const std::size_t begin = i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  // Digits on both sides of the point are counted together, so "5." and ".5" are numbers while "-"
  // and "." give 0.
  if (digits == 0) return 0.0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    // The exponent is taken only when a digit follows it: "12e" reads as 12, "1e3x" as 1000.
    if (j < s.size() && IsDigit(s[j])) {
      while (j < s.size() && IsDigit(s[j])) ++j;
      i = j;
    }
  }
  // Only the scanned span reaches strtod, which by itself would also accept hexadecimal and "inf";
  // "0x1F" therefore gives 0.
  const std::string number = s.substr(begin, i - begin);
  return std::strtod(number.c_str(), nullptr);
}

double ToNumber(double value) { return value; }

std::int32_t TruncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  const double t = std::trunc(value);
  // The limits are tested before the cast, because converting an out-of-range double to an integer
  // is undefined. Infinities saturate here too.
  if (t >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (t <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(t);
}

std::int32_t TextToInt(const Text& value) { return TruncateToInt32(ToNumber(value)); }

Text ToText(int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", value);
  return buf;
}

Text ToText(short value) { return ToText(static_cast<int>(value)); }

Text ToText(unsigned char value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(value));
  return buf;
}

Text ToText(double value) {
  char buf[40];
  // Thirteen significant digits hide binary rounding: 0.1 + 0.2 gives "0.3". Larger magnitudes
  // turn to exponent form, as 1e15 does with "1e+15".
  std::snprintf(buf, sizeof buf, "%.13g", value);
  return buf;
}

Text ToText(const char* value) { return value ? Text(value) : Text(); }

Text ToText(const Text& value) { return value; }

Text ToText(const ByteSet& value) {
  Text out;
  for (std::uint8_t b : value) {
    // The text ends before the first zero byte: 41 42 00 43 gives "AB".
    if (b == 0) break;
    out.push_back(static_cast<char>(b));
  }
  return out;
}

Text ToLowerCase(const Text& text) { return MapSingleBytes(text, FoldAscii); }

Text ToUpperCase(const Text& text) { return MapSingleBytes(text, RaiseAscii); }

int FindText(const Text& text, const Text& sought, Optional<int> start, bool ignoreCase) {
  const int from = start.value_or(1);
  const std::size_t first = from < 1 ? 0 : static_cast<std::size_t>(from - 1);
  if (sought.empty()) return first < text.size() ? 1 : -1;
  // The scan begins at the first byte even for a later start, because character boundaries are
  // known only from there. A start of 2 inside a leading pair makes position 3 the first
  // candidate.
  for (std::size_t pos = 0; pos < text.size(); pos += UnitLength(text, pos)) {
    if (pos >= first && MatchesAt(text, pos, sought, ignoreCase)) return static_cast<int>(pos) + 1;
  }
  return -1;
}

}  // namespace tarvik
