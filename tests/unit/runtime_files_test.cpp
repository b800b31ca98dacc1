// Writing byte sets to files and removing files through the runtime: a file is always
// made anew, never written through whatever stood under its name.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "support/planted_names.h"
#include "system/runtime.h"

using namespace tarvik;

namespace {

// A name of this test's own in the temporary folder, free when the test starts.
std::string FreeName(const char* tag) {
  char folder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  const std::string path =
      std::string(folder) + "tarvik_files_" + tag + "_" + std::to_string(GetCurrentProcessId()) + ".bin";
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(path.c_str());
  RemoveDirectoryA(path.c_str());
  return path;
}

ByteSet ReadAll(const std::string& path) {
  ByteSet bytes;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  bytes.resize(GetFileSize(file, nullptr));
  DWORD got = 0;
  if (!bytes.empty()) ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  bytes.resize(got);
  CloseHandle(file);
  return bytes;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

TEST(WriteBytesToFileTest, MakesOrReplacesTheFileWithTheBytes) {
  const std::string path = FreeName("plain");
  const ByteSet bytes = {0, 1, 2, 0xFF, 'B', 'M'};
  ASSERT_TRUE(WriteBytesToFile(path, bytes));
  EXPECT_EQ(bytes, ReadAll(path));
  // A longer file is replaced whole, not overwritten at its start.
  ASSERT_TRUE(WriteBytesToFile(path, ByteSet(1000, 7)));
  ASSERT_TRUE(WriteBytesToFile(path, ByteSet{9}));
  EXPECT_EQ(ByteSet{9}, ReadAll(path));
  ASSERT_TRUE(WriteBytesToFile(path, ByteSet()));
  EXPECT_TRUE(Exists(path));
  EXPECT_TRUE(ReadAll(path).empty());
  EXPECT_TRUE(DeleteFileByPath(path));
  EXPECT_FALSE(Exists(path));
  EXPECT_FALSE(DeleteFileByPath(path));
}

TEST(WriteBytesToFileTest, ALinkUnderTheNameIsReplacedNotWrittenThrough) {
  const testsupport::PlantedName cases[] = {testsupport::kPlantedHardLink, testsupport::kPlantedSymbolicLink};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string victim = FreeName("victim");
    const std::string path = FreeName("link");
    ASSERT_TRUE(WriteBytesToFile(victim, ByteSet{'k', 'e', 'e', 'p'}));
    if (!c.plant(path, victim)) {
      DeleteFileA(victim.c_str());
      continue;  // a system that cannot make such a link
    }
    ASSERT_TRUE(WriteBytesToFile(path, ByteSet{'n', 'e', 'w'}));
    EXPECT_EQ((ByteSet{'n', 'e', 'w'}), ReadAll(path));
    EXPECT_EQ((ByteSet{'k', 'e', 'e', 'p'}), ReadAll(victim));
    EXPECT_TRUE(DeleteFileByPath(path));
    EXPECT_EQ((ByteSet{'k', 'e', 'e', 'p'}), ReadAll(victim));
    DeleteFileA(victim.c_str());
  }
}

TEST(WriteBytesToFileTest, ANameThatCannotBeMadeOursIsRefused) {
  const std::string folder = FreeName("folder");
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  EXPECT_FALSE(WriteBytesToFile(folder, ByteSet{1, 2, 3}));
  EXPECT_FALSE(DeleteFileByPath(folder));
  EXPECT_TRUE(RemoveDirectoryA(folder.c_str()));

  EXPECT_FALSE(WriteBytesToFile(folder + "\\no such folder\\file.bin", ByteSet{1}));
  EXPECT_FALSE(WriteBytesToFile("", ByteSet{1}));

  // A read-only file either gives way to the new one or stays as it was.
  const std::string readOnly = FreeName("readonly");
  ASSERT_TRUE(WriteBytesToFile(readOnly, ByteSet{'o', 'l', 'd'}));
  ASSERT_TRUE(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
  const bool written = WriteBytesToFile(readOnly, ByteSet{'n', 'e', 'w'});
  EXPECT_EQ(written ? (ByteSet{'n', 'e', 'w'}) : (ByteSet{'o', 'l', 'd'}), ReadAll(readOnly));
  SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(readOnly.c_str());
}
