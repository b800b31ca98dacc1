// Percent-encoding of texts for web addresses, and the code-page conversions behind it.
#pragma once

#include "common/text.h"

namespace tarvik {

// Every byte as "%" and two upper-case hexadecimal digits. keepUnreserved leaves
// "-", ".", digits and ASCII letters as they are; toUtf8 encodes the UTF-8 form of the
// (GBK) text instead of its own bytes.
Text UrlEncode(const Text& text, Optional<bool> keepUnreserved = {}, Optional<bool> toUtf8 = {});

Text GbkToUtf8(const Text& text);

// UTF-16 code units, low byte first, with the terminating zero unit. The text is read in
// the given code page (UTF-8 when omitted); empty when the system cannot convert it.
ByteSet MultiByteToWide(const Text& text, Optional<unsigned> codePage = {});

// The wide text (up to its first zero unit) in the given code page (the system's ANSI
// code page when omitted); empty when the system cannot convert it.
Text WideToMultiByte(const ByteSet& wide, Optional<unsigned> codePage = {});

}  // namespace tarvik
