// Loading BMP bytes through the bitmap object's temporary file. The file has one fixed
// name in the temporary folder, so these tests run one after another with the other
// desktop tests.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include "bitmap/new_bitmap_ops.h"
#include "support/bmp_writer.h"
#include "support/files.h"
#include "support/gui_resources.h"
#include "support/planted_names.h"
#include "support/screen.h"
#include "system/handles.h"
#include "system/runtime.h"

using namespace tarvik;
using testsupport::FileExists;
using testsupport::MakeBmpFile;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

std::string TemporaryFilePath() { return NewBitmapOps::GetSpecialFolder(11) + "新位图操作类_载入位图.bmp"; }

// Bytes whose pixels are all one 24-bit colour, blue, green, red.
ByteSet Solid(int width, int height, std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
  return MakeBmpFile(width, height, 24, [=](int x, int) { return x % 3 == 0 ? blue : x % 3 == 1 ? green : red; });
}

// Whether this system's file names can hold the GBK name at all. Wine without a
// zh_CN.UTF-8 locale on the Unix side cannot make a file with such a name.
bool NameCanBeMade() {
  const std::string probe = NewBitmapOps::GetSpecialFolder(11) + "新位图_名称.tmp";
  if (!WriteFileBytes(probe, ByteSet())) return false;
  DeleteFileA(probe.c_str());
  return true;
}

#define SKIP_WITHOUT_GBK_FILE_NAMES()                                                             \
  if (!NameCanBeMade()) GTEST_SKIP() << "file names here cannot hold GBK characters (Wine without " \
                                        "a zh_CN.UTF-8 Unix locale)"

}  // namespace

TEST(TemporaryFileLoadTest, LoadsTheBytesAndLeavesNoFileBehind) {
  SKIP_WITHOUT_GBK_FILE_NAMES();
  const std::string path = TemporaryFilePath();
  DeleteFileA(path.c_str());
  const int displayBits = testsupport::ScreenBitsPerPixel();
  struct Case {
    const char* what;
    ByteSet bytes;
    bool loaded;
  };
  const Case cases[] = {
      {"24 bits", Solid(5, 3, 10, 20, 30), true},
      {"8 bits", MakeBmpFile(4, 4, 8, [](int, int) { return std::uint8_t{7}; }), true},
      {"no bytes", ByteSet(), false},
      {"not a bitmap", ByteSet{'B', 'M', 1, 2, 3}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto object = NewBitmapOps::Make();
    ASSERT_TRUE(object->CreateBlank(2, 2, 32));
    EXPECT_EQ(c.loaded, object->载入位图(c.bytes));
    EXPECT_FALSE(FileExists(path));
    if (!c.loaded) {
      EXPECT_TRUE(object->PackedDib().empty());
      continue;
    }
    // Read as a file: at the display's depth.
    EXPECT_EQ(displayBits, object->GetBitCount());
    if (c.bytes.size() == Solid(5, 3, 10, 20, 30).size()) {
      EXPECT_EQ(5, object->GetWidth());
      EXPECT_EQ(RGB(30, 20, 10), object->GetPixelColor(4, 2));
    }
  }
}

TEST(TemporaryFileLoadTest, WhatStoodUnderTheNameIsReplacedNotWrittenThrough) {
  SKIP_WITHOUT_GBK_FILE_NAMES();
  const std::string path = TemporaryFilePath();
  const std::string victim = NewBitmapOps::GetSpecialFolder(11) + "tarvik_bitmap_link_victim.bmp";
  const ByteSet victimBytes = Solid(3, 3, 1, 2, 3);
  const ByteSet ours = Solid(6, 2, 200, 100, 50);
  const testsupport::PlantedName cases[] = {testsupport::kPlantedCopy, testsupport::kPlantedHardLink,
                                              testsupport::kPlantedSymbolicLink};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileA(path.c_str());
    ASSERT_TRUE(WriteFileBytes(victim, victimBytes));
    if (!c.plant(path, victim)) {
      // A system that cannot make such a link cannot have one planted either.
      DeleteFileA(victim.c_str());
      continue;
    }
    auto object = NewBitmapOps::Make();
    EXPECT_TRUE(object->载入位图(ours));
    EXPECT_EQ(6, object->GetWidth());
    EXPECT_EQ(RGB(50, 100, 200), object->GetPixelColor(0, 0));
    EXPECT_FALSE(FileExists(path));
    EXPECT_EQ(victimBytes, ReadFileBytes(victim));
    DeleteFileA(victim.c_str());
  }
}

TEST(TemporaryFileLoadTest, ANameThatCannotBeMadeOursIsNotRead) {
  const std::string path = TemporaryFilePath();
  DeleteFileA(path.c_str());
  const ByteSet ours = Solid(6, 2, 200, 100, 50);
  // A folder under the name: nothing can be written there. (Where the name cannot be
  // made at all, the call meets the same refusal.)
  const bool nameCanBeMade = NameCanBeMade();
  if (nameCanBeMade) {
    ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
  }
  auto object = NewBitmapOps::Make();
  ASSERT_TRUE(object->CreateBlank(2, 2, 32));
  EXPECT_FALSE(object->载入位图(ours));
  EXPECT_TRUE(object->PackedDib().empty());
  EXPECT_EQ(nullptr, object->GetBitmapHandle());
  RemoveDirectoryA(path.c_str());
  if (!nameCanBeMade) return;

  // A read-only bitmap someone else left: should it resist removal, it must not be what
  // is loaded in place of the bytes given.
  ASSERT_TRUE(WriteFileBytes(path, Solid(3, 3, 1, 2, 3)));
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  const bool loaded = object->载入位图(ours);
  if (loaded) {
    EXPECT_EQ(6, object->GetWidth());
    EXPECT_FALSE(FileExists(path));
  } else {
    EXPECT_TRUE(object->PackedDib().empty());
  }
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(path.c_str());
}

TEST(TemporaryFileLoadTest, ManyLoadsLeaveNoGdiObjectOrFileBehind) {
  SKIP_WITHOUT_GBK_FILE_NAMES();
  const ByteSet bytes = Solid(16, 8, 9, 8, 7);
  auto round = [&] {
    auto object = NewBitmapOps::Make();
    EXPECT_TRUE(object->载入位图(bytes));
    EXPECT_FALSE(object->载入位图(ByteSet{'n', 'o'}));
  };
  round();
  const int before = testsupport::CountGdiObjects();
  for (int i = 0; i < 30; ++i) round();
  EXPECT_EQ(before, testsupport::CountGdiObjects());
  EXPECT_FALSE(FileExists(TemporaryFilePath()));
}
