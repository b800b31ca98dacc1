// A file's version information, as Windows reads it (version.dll): on Windows also from
// the file's language resources (MUI), which the file itself may lack.
#pragma once

#include "common/text.h"

namespace tarvik {

// The eleven texts, 1-based, named by their keys in the version resource.
struct FileVersionInfo {
  static constexpr int kFileVersion = 1;
  static constexpr int kFileDescription = 2;
  static constexpr int kInternalName = 3;
  static constexpr int kCompanyName = 4;
  static constexpr int kLegalCopyright = 5;
  static constexpr int kLegalTrademarks = 6;
  static constexpr int kOriginalFilename = 7;
  static constexpr int kProductName = 8;
  static constexpr int kProductVersion = 9;
  static constexpr int kLanguages = 10;  // the names of every translation's language, joined by ", "
  static constexpr int kComments = 11;

  Text texts[11];
  Text& operator[](int oneBased) { return texts[oneBased - 1]; }
  const Text& operator[](int oneBased) const { return texts[oneBased - 1]; }
};

// Empties all eleven texts first; false when the file has no version resource. The
// strings come from the table of the first translation (its language and code page as
// eight lower-case hexadecimal digits), or from "040904E4" when there is no translation;
// a key the table lacks leaves its text empty.
bool ReadFileVersionInfo(const Text& filePath, FileVersionInfo& info);

}  // namespace tarvik
