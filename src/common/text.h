// Texts and byte sets as the whole program exchanges them.
//
// A Text is a string of GBK (code page 936) bytes; every text handed to or read from
// Windows is in that code page, so the bytes travel unchanged. A ByteSet is a counted
// block of raw bytes (images, records, palettes).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

using Text = std::string;
using ByteSet = std::vector<std::uint8_t>;

// An optional argument travels with a mark that tells whether it was given, so an
// omitted argument stays distinct from one given as 0 or false.
template <class T>
using Optional = std::optional<T>;

// True for a lead byte of code page 936: 0x81 to 0xFE. The byte 0x80 stands alone there
// (the euro sign), and so does 0xFF.
inline bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// The texts' own stepping rule: a byte of 0x80 or above and the byte after it are one
// double-byte character, whether or not the code page pairs them.
inline bool StartsDoubleByteUnit(unsigned char c) { return c >= 0x80; }

// A copy with the full-width ASCII forms, the ideographic space and the pairs A1AB
// (tilde), A1EE and A1EF (asterisk) replaced by their ASCII forms.
Text NarrowNumberForms(const Text& value);

// The leading decimal number of a value, 0 when no number starts it. Full-width ASCII
// forms, the ideographic space and the pairs A1AB (tilde), A1EE and A1EF (asterisk) count
// as their ASCII forms.
double ToNumber(const Text& value);
double ToNumber(double value);

// Truncates toward zero into the 32-bit range; out-of-range values saturate and a
// value that is not a number gives 0.
std::int32_t TruncateToInt32(double value);

// The leading decimal number of a text as a 32-bit integer (ToNumber, then truncation).
std::int32_t TextToInt(const Text& value);

Text ToText(int value);
Text ToText(short value);
Text ToText(unsigned char value);
Text ToText(double value);
Text ToText(const char* value);
Text ToText(const Text& value);
Text ToText(const ByteSet& value);

// A copy with ASCII A-Z lowered, or a-z raised; both bytes of a double-byte character
// (StartsDoubleByteUnit) stay as they are.
Text ToLowerCase(const Text& text);
Text ToUpperCase(const Text& text);

// The 1-based byte position of the first occurrence of sought at or after start (1 when
// omitted), or -1. Double-byte characters are stepped over whole, so a match never
// begins at a character's second byte.
int FindText(const Text& text, const Text& sought, Optional<int> start, bool ignoreCase);

}  // namespace tarvik
