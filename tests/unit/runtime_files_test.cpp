// Writing byte sets to files and removing files through the runtime: a file is always
// made anew, never written through whatever stood under its name.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "support/files.h"
#include "support/planted_names.h"
#include "system/runtime.h"

using namespace tarvik;
using testsupport::FileExists;
using testsupport::ReadFileBytes;

namespace {

// A name of this test's own in the temporary folder, free when the test starts.
std::string FreeName(const char* tag) {
  return testsupport::FreeTempPath(std::string("tarvik_files_") + tag + "_" + std::to_string(GetCurrentProcessId()) +
                                   ".bin");
}

}  // namespace

TEST(WriteBytesToFileTest, MakesOrReplacesTheFileWithTheBytes) {
  const std::string path = FreeName("plain");
  const ByteSet bytes = {0, 1, 2, 0xFF, 'B', 'M'};
  ASSERT_TRUE(WriteBytesToFile(path, bytes));
  EXPECT_EQ(bytes, ReadFileBytes(path));
  // A longer file is replaced whole, not overwritten at its start.
  ASSERT_TRUE(WriteBytesToFile(path, ByteSet(1000, 7)));
  ASSERT_TRUE(WriteBytesToFile(path, ByteSet{9}));
  EXPECT_EQ(ByteSet{9}, ReadFileBytes(path));
  ASSERT_TRUE(WriteBytesToFile(path, ByteSet()));
  EXPECT_TRUE(FileExists(path));
  EXPECT_TRUE(ReadFileBytes(path).empty());
  EXPECT_TRUE(DeleteFileByPath(path));
  EXPECT_FALSE(FileExists(path));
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
    EXPECT_EQ((ByteSet{'n', 'e', 'w'}), ReadFileBytes(path));
    EXPECT_EQ((ByteSet{'k', 'e', 'e', 'p'}), ReadFileBytes(victim));
    EXPECT_TRUE(DeleteFileByPath(path));
    EXPECT_EQ((ByteSet{'k', 'e', 'e', 'p'}), ReadFileBytes(victim));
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
  EXPECT_EQ(written ? (ByteSet{'n', 'e', 'w'}) : (ByteSet{'o', 'l', 'd'}), ReadFileBytes(readOnly));
  SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(readOnly.c_str());
}
