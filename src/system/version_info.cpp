#include "system/version_info.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace tarvik {
namespace {

// version.dll walks a block by the lengths its nodes claim, and VerQueryValueA writes a
// string's ANSI copy behind the block by the length the block claims; Wine's trusts them
// beyond the resource's end. A damaged block of another program's file must then find
// zeroed memory of ours there (three levels of nodes of up to 64 KB, a value of up to
// 64 K characters, the copy), not the heap's.
constexpr std::size_t kBlockSlack = 5 * 65536;

// Kept from one read to the next: memory this large, made anew, costs more than the read.
std::vector<char>& BlockBuffer() {
  static thread_local std::vector<char> buffer;
  return buffer;
}

// A string of the version block; empty when the block has none under that path.
Text QueryString(const std::vector<char>& block, const Text& path) {
  char* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || !value) return Text();
  // The length may or may not count a terminating zero, and a value may lack one.
  std::size_t n = 0;
  while (n < length && value[n] != '\0') ++n;
  return Text(value, n);
}

}  // namespace

bool ReadFileVersionInfo(const Text& filePath, FileVersionInfo& info) {
  for (Text& t : info.texts) t.clear();
  if (filePath.empty()) return false;
  DWORD unused = 0;
  const DWORD size = GetFileVersionInfoSizeA(filePath.c_str(), &unused);
  if (size == 0) return false;
  std::vector<char>& block = BlockBuffer();
  block.assign(size + kBlockSlack, 0);
  if (!GetFileVersionInfoA(filePath.c_str(), 0, static_cast<DWORD>(block.size()), block.data())) return false;

  Text table = "040904E4";
  WORD* translations = nullptr;
  UINT bytes = 0;
  if (VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &bytes) &&
      translations && bytes >= 4) {
    Text languages;
    for (UINT i = 0; i + 4 <= bytes; i += 4) {
      char name[256] = {};
      VerLanguageNameA(translations[i / 2], name, sizeof name);
      if (!languages.empty()) languages += ", ";
      languages += name;
    }
    info[FileVersionInfo::kLanguages] = languages;
    char key[9];
    std::snprintf(key, sizeof key, "%04x%04x", translations[0], translations[1]);
    table = key;
  }

  static const struct {
    int field;
    const char* key;
  } kStrings[] = {
      {FileVersionInfo::kFileVersion, "FileVersion"},
      {FileVersionInfo::kFileDescription, "FileDescription"},
      {FileVersionInfo::kInternalName, "InternalName"},
      {FileVersionInfo::kCompanyName, "CompanyName"},
      {FileVersionInfo::kLegalCopyright, "LegalCopyright"},
      {FileVersionInfo::kLegalTrademarks, "LegalTrademarks"},
      {FileVersionInfo::kOriginalFilename, "OriginalFilename"},
      {FileVersionInfo::kProductName, "ProductName"},
      {FileVersionInfo::kProductVersion, "ProductVersion"},
      {FileVersionInfo::kComments, "Comments"},
  };
  for (const auto& s : kStrings) info[s.field] = QueryString(block, "\\StringFileInfo\\" + table + "\\" + s.key);
  return true;
}

}  // namespace tarvik
