// The process records: the pieces of a record, the walk over a buffer laid out as the
// system writes its process information, and one query of the real system.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <cstring>
#include <string>
#include <vector>

#include "processes/process_list.h"
#include "processes/process_records.h"
#include "support/fixture_client.h"
#include "system/handles.h"

using namespace tarvik;

namespace {

Text OwnExePathLower() { return ToLowerCase(testsupport::ProgramPath()); }

// One entry of the system's process information as a 32-bit program sees it.
struct FakeEntry {
  std::uint32_t pid = 0;
  std::uint32_t parent = 0;
  std::int32_t basePriority = 8;
  std::uint32_t threads = 1;
  std::uint32_t handles = 0;
  const wchar_t* name = nullptr;  // nullptr: no name buffer
  std::uint64_t created = 0;
  int nameUnits = -1;  // the name's count of UTF-16 units; -1: up to its terminating zero
};

constexpr std::size_t kStride = 256;  // real entries are longer than the fields read

std::vector<std::uint8_t> BuildBuffer(const std::vector<FakeEntry>& entries, std::size_t stride = kStride) {
  static_assert(sizeof(void*) == 4, "offsets of the 32-bit layout");
  std::vector<std::uint8_t> buffer(entries.size() * stride, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&buffer[at], &v, 4); };
  auto put16 = [&](std::size_t at, std::uint16_t v) { std::memcpy(&buffer[at], &v, 2); };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::size_t base = i * stride;
    const FakeEntry& e = entries[i];
    put32(base + 0, i + 1 < entries.size() ? static_cast<std::uint32_t>(stride) : 0);
    put32(base + 4, e.threads);
    std::memcpy(&buffer[base + 32], &e.created, 8);
    if (e.name) {
      const std::size_t units = e.nameUnits < 0 ? std::wcslen(e.name) : static_cast<std::size_t>(e.nameUnits);
      const auto bytes = static_cast<std::uint16_t>(units * 2);
      put16(base + 56, bytes);
      put16(base + 58, static_cast<std::uint16_t>(bytes + 2));
      put32(base + 60, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(e.name)));
    }
    put32(base + 64, static_cast<std::uint32_t>(e.basePriority));
    put32(base + 68, e.pid);
    put32(base + 72, e.parent);
    put32(base + 76, e.handles);
  }
  return buffer;
}

}  // namespace

TEST(ProcessRecordPieces, PriorityTexts) {
  const struct {
    int priority;
    const char* text;
  } cases[] = {{0, "暂缺"}, {7, "未知"}, {8, "标准"}, {11, "标准"}, {12, "高"},
               {13, "高"},  {14, "高"},  {15, "未知"}, {24, "未知"}, {-1, "未知"}};
  for (const auto& c : cases) EXPECT_EQ(Text(c.text), PriorityTextOf(c.priority)) << c.priority;
}

TEST(ProcessRecordPieces, WorkingSetTexts) {
  const struct {
    std::uint32_t bytes;
    const char* text;
  } cases[] = {{12644352, "12,348K"}, {344064, "336K"},        {1024000, "1,000K"},
               {4096, "4K"},          {0, "0K"},               {1073741824, "1,048,576K"},
               // Above 2 GB the count stays positive.
               {4294963200u, "4,194,300K"}};
  for (const auto& c : cases) EXPECT_EQ(Text(c.text), WorkingSetTextOf(c.bytes)) << c.bytes;
}

TEST(ProcessRecordPieces, ImagePathIsLoweredAndLosesTheObjectPrefix) {
  const struct {
    const char* modulePath;
    const char* imagePath;
  } cases[] = {
      {"\\??\\C:\\Windows\\System32\\csrss.exe", "c:\\windows\\system32\\csrss.exe"},
      {"C:\\Program Files\\Some App\\APP.EXE", "c:\\program files\\some app\\app.exe"},
      // GBK characters whose second byte is an ASCII capital stay as they are.
      {"D:\\\x81\x41\xB0\x5A\\X.EXE", "d:\\\x81\x41\xB0\x5A\\x.exe"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.imagePath), ImagePathOf(c.modulePath)) << c.modulePath;
}

TEST(ProcessRecordWalk, EveryEntryOnceInBufferOrder) {
  const DWORD self = GetCurrentProcessId();
  const std::vector<FakeEntry> entries = {
      {0, 0, 0, 2, 0, nullptr},
      {4, 0, 8, 90, 1000, L"System"},
      {self, 77, 13, 5, 42, L"\x8FDB\x7A0B.exe"},
      // Process IDs are multiples of 4; this one exists nowhere.
      {0x7FFFFFF1u, 3, 24, 1, 7, L"gone.exe"},
  };
  const auto buffer = BuildBuffer(entries);
  std::vector<ProcessRecord> records(5);  // whatever the list held goes
  ASSERT_EQ(4, ReadProcessRecords(buffer.data(), buffer.size(), records));
  ASSERT_EQ(4u, records.size());

  const ProcessRecord& idle = records[0];
  EXPECT_EQ(1, idle.SequenceNumber);
  EXPECT_EQ(0, idle.ProcessId);
  EXPECT_EQ("System Idle Process", idle.ProcessName);
  EXPECT_EQ("SYSTEM", idle.AccountName);
  EXPECT_EQ("0K", idle.WorkingSetText);
  EXPECT_EQ("暂缺", idle.PriorityText);
  // A module snapshot of process 0 lists the calling process.
  EXPECT_EQ(OwnExePathLower(), idle.ImagePath);

  const ProcessRecord& system = records[1];
  EXPECT_EQ(2, system.SequenceNumber);
  EXPECT_EQ("System", system.ProcessName);
  EXPECT_EQ("SYSTEM", system.AccountName);
  EXPECT_EQ(90, system.ThreadCount);
  EXPECT_EQ(1000, system.HandleTotal);
  EXPECT_EQ("标准", system.PriorityText);

  const ProcessRecord& own = records[2];
  EXPECT_EQ(3, own.SequenceNumber);
  EXPECT_EQ(static_cast<std::int32_t>(self), own.ProcessId);
  EXPECT_EQ("进程.exe", own.ProcessName);
  EXPECT_EQ(77, own.ParentProcessId);
  EXPECT_EQ(13, own.PriorityNumber);
  EXPECT_EQ("高", own.PriorityText);
  EXPECT_EQ(5, own.ThreadCount);
  EXPECT_EQ(42, own.HandleTotal);
  EXPECT_EQ(0, own.Reserved);
  EXPECT_FALSE(own.AccountName.empty());
  EXPECT_NE("0K", own.WorkingSetText);
  EXPECT_EQ('K', own.WorkingSetText.back());
  EXPECT_EQ(OwnExePathLower(), own.ImagePath);

  // The last entry, of a process that cannot be opened: the fixed values.
  const ProcessRecord& gone = records[3];
  EXPECT_EQ(4, gone.SequenceNumber);
  EXPECT_EQ("gone.exe", gone.ProcessName);
  EXPECT_EQ("0K", gone.WorkingSetText);
  EXPECT_EQ("", gone.AccountName);
  EXPECT_EQ("", gone.ImagePath);
  EXPECT_EQ("未知", gone.PriorityText);
}

TEST(ProcessRecordWalk, SingleEntryAndDamagedBuffers) {
  std::vector<ProcessRecord> records;
  const auto single = BuildBuffer({{0x7FFFFFF1u, 1, 8, 3, 0, L"one.exe"}});
  ASSERT_EQ(1, ReadProcessRecords(single.data(), single.size(), records));
  EXPECT_EQ("one.exe", records[0].ProcessName);
  EXPECT_EQ(1, records[0].SequenceNumber);

  // An entry that would reach past the end is not read; the ones before it are.
  auto two = BuildBuffer({{0x7FFFFFF1u, 1, 8, 3, 0, L"a.exe"}, {0x7FFFFFF5u, 1, 8, 3, 0, L"b.exe"}});
  EXPECT_EQ(1, ReadProcessRecords(two.data(), kStride + 40, records));
  EXPECT_EQ(0, ReadProcessRecords(two.data(), 40, records));
  EXPECT_TRUE(records.empty());
  EXPECT_EQ(0, ReadProcessRecords(nullptr, 0, records));
}

TEST(ProcessRecordWalk, NamesAreTheWholeCountedNameInCodePage936) {
  const std::wstring longName = std::wstring(300, L'\x8FDB') + L".exe";  // 604 bytes in GBK
  Text longText;
  for (int i = 0; i < 300; ++i) longText += "进";
  const struct {
    const char* what;
    const wchar_t* name;
    int units;
    Text processName;
  } cases[] = {
      {"longer than any fixed buffer", longName.c_str(), -1, longText + ".exe"},
      {"only the counted units", L"abc.exe", 3, "abc"},
      {"up to a zero unit within the count", L"ab\0cd", 5, "ab"},
      {"composed where the code page has the composed form", L"e\x0301.exe", -1, "\xA8\xA6.exe"},
      {"an empty name", L"", -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeEntry entry{0x7FFFFFF1u, 1, 8, 3, 0, c.name};
    entry.nameUnits = c.units;
    const auto buffer = BuildBuffer({entry});
    std::vector<ProcessEntry> entries;
    ASSERT_EQ(1, ReadProcessEntries(buffer.data(), buffer.size(), entries));
    EXPECT_EQ(c.processName, entries[0].record.ProcessName);
  }
}

TEST(ProcessRecordWalk, EntriesHoldOnlyWhatTheEntryHoldsAndTheCreationTime) {
  const DWORD self = GetCurrentProcessId();
  const auto buffer = BuildBuffer({{self, 77, 13, 5, 42, L"own.exe", 0x01D9123456789ABCull},
                                   {0x7FFFFFF1u, 3, 8, 1, 7, L"gone.exe", 0x01D9000000000001ull}});
  std::vector<ProcessEntry> entries(3);
  ASSERT_EQ(2, ReadProcessEntries(buffer.data(), buffer.size(), entries));
  ASSERT_EQ(2u, entries.size());
  const ProcessRecord& own = entries[0].record;
  EXPECT_EQ(0x01D9123456789ABCull, entries[0].creationTime);
  EXPECT_EQ(1, own.SequenceNumber);
  EXPECT_EQ(static_cast<std::int32_t>(self), own.ProcessId);
  EXPECT_EQ("own.exe", own.ProcessName);
  EXPECT_EQ(77, own.ParentProcessId);
  EXPECT_EQ(5, own.ThreadCount);
  EXPECT_EQ(42, own.HandleTotal);
  EXPECT_EQ("高", own.PriorityText);
  // Nothing that needs the process opened: the caller reads it where it needs it.
  EXPECT_EQ("", own.AccountName);
  EXPECT_EQ("", own.WorkingSetText);
  EXPECT_EQ("", own.ImagePath);
  EXPECT_EQ(OwnExePathLower(), ImagePathOfProcess(own.ProcessId));
  EXPECT_EQ(2, entries[1].record.SequenceNumber);
  EXPECT_EQ(0x01D9000000000001ull, entries[1].creationTime);
}

TEST(ProcessRecordQuery, FirstModulePathIsTheFirstEntryOfAModuleSnapshot) {
  auto snapshotPath = [](DWORD pid) {
    const UniqueHandle s(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid));
    MODULEENTRY32 m{};
    m.dwSize = sizeof m;
    return s && Module32First(s.get(), &m) ? Text(m.szExePath) : Text();
  };
  const UniqueHandle s(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32 e{};
  e.dwSize = sizeof e;
  int compared = 0;
  for (BOOL more = Process32First(s.get(), &e); more; more = Process32Next(s.get(), &e)) {
    // Other programs start and end meanwhile: a process is compared only when two
    // snapshots around the read agree.
    const Text before = snapshotPath(e.th32ProcessID);
    const Text path = FirstModulePathOfProcess(static_cast<std::int32_t>(e.th32ProcessID));
    if (before.empty() || before != snapshotPath(e.th32ProcessID)) continue;
    EXPECT_EQ(before, path) << e.szExeFile;
    ++compared;
  }
  EXPECT_GE(compared, 2);
  EXPECT_EQ(snapshotPath(0), FirstModulePathOfProcess(0));  // process 0: the calling one
}

TEST(ProcessRecordQuery, EntriesCarryTheCreationTimeThatTheProcessReports) {
  std::vector<ProcessEntry> entries;
  ASSERT_GT(QueryProcessEntries(entries), 0);
  FILETIME created{}, exited{}, kernel{}, user{};
  ASSERT_TRUE(GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user));
  const std::uint64_t own = (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
  int found = 0;
  for (const ProcessEntry& e : entries)
    if (e.record.ProcessId == static_cast<std::int32_t>(GetCurrentProcessId())) {
      ++found;
      EXPECT_EQ(own, e.creationTime);
      EXPECT_EQ("unit_tests.exe", ToLowerCase(e.record.ProcessName));
    }
  EXPECT_EQ(1, found);
}

TEST(ProcessRecordQuery, ListsThisProcessAndNumbersFromOneEachTime) {
  std::vector<ProcessRecord> records;
  const int n = QueryProcessRecords(records);
  ASSERT_GT(n, 0);
  ASSERT_EQ(static_cast<std::size_t>(n), records.size());
  const ProcessRecord* own = nullptr;
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(static_cast<int>(i) + 1, records[i].SequenceNumber);
    if (records[i].ProcessId == static_cast<std::int32_t>(GetCurrentProcessId())) own = &records[i];
  }
  ASSERT_NE(nullptr, own);
  EXPECT_EQ("unit_tests.exe", ToLowerCase(own->ProcessName));
  EXPECT_EQ(OwnExePathLower(), own->ImagePath);
  EXPECT_GE(own->ThreadCount, 1);
  EXPECT_FALSE(own->AccountName.empty());

  std::vector<ProcessRecord> again;
  ASSERT_GT(QueryProcessRecords(again), 0);
  EXPECT_EQ(1, again.front().SequenceNumber);
}

TEST(ThreadCountOfProcessTest, ByIdOrByName) {
  // The snapshot's own answer for a process, read independently.
  auto snapshotCount = [](auto matches) -> int {
    const UniqueHandle s(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32 e{};
    e.dwSize = sizeof e;
    for (BOOL more = Process32First(s.get(), &e); more; more = Process32Next(s.get(), &e))
      if (matches(e)) return static_cast<int>(e.cntThreads);
    return 0;
  };
  const DWORD self = GetCurrentProcessId();
  const int own = snapshotCount([&](const PROCESSENTRY32& e) { return e.th32ProcessID == self; });
  ASSERT_GE(own, 1);
  const Text id = ToText(static_cast<int>(self));
  // The process ID in full-width digits, the code-936 pairs A3B0 to A3B9.
  Text wideId;
  for (char c : id) wideId += Text("\xA3") + static_cast<char>(c + 0x80);
  const struct {
    Text text;
    int count;
  } cases[] = {
      {id, own},
      {"UNIT_TESTS.exe", own},
      // A text led by a number is taken as that process ID, as "7z.exe" is process 7.
      {id + "z.exe", own},
      // Only the leading integer: a point or an exponent after it is not part of it.
      {id + ".8e1.exe", own},
      {id + "e1", own},
      {id + "\xA3\xAE" "5", own},  // a full-width point
      {" +" + id, own},
      {"\xA3\xAB" + wideId + ".exe", own},  // a full-width sign and digits
      {"-" + id, 0},
      {"2147483632", 0},
      {"no-such-program.exe", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.count, ThreadCountOfProcess(c.text)) << c.text;
  const int explorer = snapshotCount([](const PROCESSENTRY32& e) { return lstrcmpiA(e.szExeFile, "explorer.exe") == 0; });
  EXPECT_EQ(explorer, ThreadCountOfProcess("Explorer.EXE"));
}

namespace {

// A system query whose process list grows between the size query and the data queries.
struct GrowingSystem {
  std::vector<std::uint8_t> list;
  ULONG reportedSize = 0;  // what the size query answers
  int growthsLeft = 0;     // data queries that find the list larger than their buffer
  int calls = 0;
  LONG status = 0;         // the answer once the buffer is large enough
};
GrowingSystem growing;

LONG NTAPI GrowingQuery(ULONG infoClass, void* buffer, ULONG length, ULONG* returned) {
  ++growing.calls;
  EXPECT_EQ(5u, infoClass);
  const ULONG needed = static_cast<ULONG>(growing.list.size());
  if (buffer == nullptr) {
    *returned = growing.reportedSize;
    return static_cast<LONG>(0xC0000004L);
  }
  if (growing.growthsLeft > 0 || length < needed) {
    if (growing.growthsLeft > 0) --growing.growthsLeft;
    *returned = length + 100;  // grown once more by the time it answers
    return static_cast<LONG>(0xC0000004L);
  }
  if (growing.status != 0) return growing.status;
  std::memcpy(buffer, growing.list.data(), needed);
  *returned = needed;
  return 0;
}

}  // namespace

TEST(ProcessRecordQuery, AListThatGrewIsAskedForAgainWithARoomierBuffer) {
  growing = GrowingSystem{};
  growing.list = BuildBuffer({{0x7FFFFFF1u, 1, 8, 3, 0, L"a.exe"}, {0x7FFFFFF5u, 1, 8, 3, 0, L"b.exe"}});
  growing.reportedSize = kStride;  // measured while only one process ran
  growing.growthsLeft = 2;
  std::vector<ProcessRecord> records;
  ASSERT_EQ(2, QueryProcessRecordsWith(GrowingQuery, records));
  EXPECT_EQ("b.exe", records[1].ProcessName);
  EXPECT_EQ(4, growing.calls);  // size, two that were too small, the one that fitted
}

TEST(ProcessRecordQuery, AQueryThatKeepsFailingGivesNoRecords) {
  std::vector<ProcessRecord> records(3);
  growing = GrowingSystem{};
  growing.list = BuildBuffer({{0x7FFFFFF1u, 1, 8, 3, 0, L"a.exe"}});
  growing.growthsLeft = 1000;  // never fits: the retries are bounded
  EXPECT_EQ(0, QueryProcessRecordsWith(GrowingQuery, records));
  EXPECT_TRUE(records.empty());
  EXPECT_LT(growing.calls, 20);

  records.resize(3);
  growing = GrowingSystem{};
  growing.list = BuildBuffer({{0x7FFFFFF1u, 1, 8, 3, 0, L"a.exe"}});
  growing.reportedSize = kStride;
  growing.status = static_cast<LONG>(0xC0000022L);  // access denied
  EXPECT_EQ(0, QueryProcessRecordsWith(GrowingQuery, records));
  EXPECT_TRUE(records.empty());
}
