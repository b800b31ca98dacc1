// Files for tests: names in the temporary folder, and whole files read and written with
// the system's own calls, not the program's.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "system/handles.h"

namespace testsupport {

// A name in the temporary folder.
inline std::string TempPath(const std::string& name) {
  char folder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  return folder + name;
}

// A name in the temporary folder with nothing under it: a file left there, read-only or
// not, or an empty folder is removed first.
inline std::string FreeTempPath(const std::string& name) {
  const std::string path = TempPath(name);
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(path.c_str());
  RemoveDirectoryA(path.c_str());
  return path;
}

inline bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The file's bytes; none when it cannot be read.
inline std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  tarvik::UniqueHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return bytes;
  bytes.resize(GetFileSize(file.get(), nullptr));
  DWORD got = 0;
  if (!bytes.empty()) ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  bytes.resize(got);
  return bytes;
}

inline std::string ReadFileText(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Makes or replaces the file with the bytes; true when all were written.
inline bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  tarvik::UniqueHandle file(
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD written = 0;
  return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

}  // namespace testsupport
