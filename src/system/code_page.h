// Texts between the bytes of a code page and UTF-16, for what Windows gives only in its
// wide form (other programs' names) and for bytes in a code page other than GBK (UTF-8).
#pragma once

#include <cstddef>
#include <string>

#include "common/text.h"

namespace tarvik {

// count UTF-16 units in a code page (936, 65001 for UTF-8, 0 for the ANSI one), with the
// flags WideCharToMultiByte takes (WC_COMPOSITECHECK, say). Zero units within count are
// converted like any other. Empty for no units or when Windows refuses them.
Text WideToCodePage(const wchar_t* units, std::size_t count, unsigned codePage, unsigned long flags = 0);

// The UTF-16 units of all the bytes, zeros included; empty for no bytes or when Windows
// refuses them.
std::wstring CodePageToWide(const Text& bytes, unsigned codePage);

}  // namespace tarvik
