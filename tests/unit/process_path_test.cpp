// The rewrites of process image paths: the system root and the device prefixes.
#include <gtest/gtest.h>

#include "inspector/process_queries.h"

using namespace tarvik;

// Compares two path rewrites that differ in reach. RewriteSnapshotModulePath touches only the
// start of a path, where it swaps in the system root or drops a device prefix.
// RemoveDevicePrefixes cuts the prefix out anywhere and leaves \SystemRoot as it is. Both return
// unmatched paths unchanged, including Chinese names and the empty path.
TEST(SnapshotModulePath, SystemRootOrElseOneLeadingDevicePrefix) {
  struct Case {
    const char* path;
    const char* systemRoot;
    const char* expected;
  };
  const Case cases[] = {
      {"\\SystemRoot\\System32\\smss.exe", "C:\\Windows", "C:\\Windows\\System32\\smss.exe"},
      {"\\SystemRoot", "C:\\Windows", "C:\\Windows"},
      {"\\SystemRoot\\x.exe", "", "\\x.exe"},
      // Exactly eleven bytes are compared; what follows them is kept as it is.
      {"\\SystemRootX\\y.exe", "C:\\W", "C:\\WX\\y.exe"},
      {"\\systemroot\\System32\\smss.exe", "C:\\Windows", "\\systemroot\\System32\\smss.exe"},
      {"\\SYSTEMROOT\\a", "C:\\Windows", "\\SYSTEMROOT\\a"},
      {"\\??\\C:\\Windows\\system32\\csrss.exe", "C:\\Windows", "C:\\Windows\\system32\\csrss.exe"},
      {"\\??\\C:\\a\\??\\b.exe", "C:\\Windows", "C:\\a\\??\\b.exe"},
      {"C:\\a\\??\\b.exe", "C:\\Windows", "C:\\a\\??\\b.exe"},
      {"\\??\\\\SystemRoot\\a", "C:\\Windows", "\\SystemRoot\\a"},
      {"\\??", "C:\\Windows", "\\??"},
      {"C:\\程序\\工具.exe", "C:\\Windows", "C:\\程序\\工具.exe"},
      {"", "C:\\Windows", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, RewriteSnapshotModulePath(c.path, c.systemRoot)) << c.path;
}

TEST(ProcessStatusPath, EveryDevicePrefixGoesWhereverItStands) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"\\??\\C:\\a.exe", "C:\\a.exe"},
      {"C:\\x\\??\\y.exe", "C:\\xy.exe"},
      {"\\??\\C:\\x\\??\\y\\??\\z.exe", "C:\\xyz.exe"},
      {"\\SystemRoot\\System32\\smss.exe", "\\SystemRoot\\System32\\smss.exe"},
      {"\\??\\??\\", "??\\"},
      {"\\?\\C:\\a", "\\?\\C:\\a"},
      {"\\\\?\\C:\\a", "\\\\?\\C:\\a"},
      {"C:\\程序\\工具.exe", "C:\\程序\\工具.exe"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, RemoveDevicePrefixes(c.path)) << c.path;
}
