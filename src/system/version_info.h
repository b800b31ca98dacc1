// Reads a file's version resource without version.dll: the VS_VERSIONINFO block is
// taken from the file's resources and walked here.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/text.h"

namespace tarvik {

struct VersionBlock {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> translations;  // language, code page
  // Every string of every string table: table key, string key, value (UTF-16).
  struct Entry {
    std::wstring table;
    std::wstring key;
    std::wstring value;
  };
  std::vector<Entry> strings;
};

// Walks a VS_VERSIONINFO block (the RT_VERSION resource as stored). False when the bytes
// are not one; never reads outside them.
bool ParseVersionBlock(const std::uint8_t* data, std::size_t size, VersionBlock& out);

// The value of a string under a table key, keys compared without regard to case.
const std::wstring* FindVersionString(const VersionBlock& block, const std::wstring& table,
                                      const std::wstring& key);

}  // namespace tarvik
