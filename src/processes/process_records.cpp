#include "processes/process_records.h"

#include <windows.h>
#include <winternl.h>
#include <psapi.h>

#include <cstring>

#include "system/code_page.h"
#include "system/handles.h"

namespace tarvik {
namespace {

// The fixed head of one entry of SystemProcessInformation, up to the last field read.
// Pointer-sized members keep the layout right for 32- and 64-bit builds alike.
struct ProcessEntryHead {
  ULONG NextEntryOffset;
  ULONG NumberOfThreads;
  LARGE_INTEGER WorkingSetPrivateSize;
  ULONG HardFaultCount;
  ULONG NumberOfThreadsHighWatermark;
  ULONGLONG CycleTime;
  LARGE_INTEGER CreateTime;
  LARGE_INTEGER UserTime;
  LARGE_INTEGER KernelTime;
  UNICODE_STRING ImageName;
  LONG BasePriority;
  HANDLE UniqueProcessId;
  HANDLE InheritedFromUniqueProcessId;
  ULONG HandleCount;
};
static_assert(offsetof(ProcessEntryHead, ImageName) == 56, "entry layout");
static_assert(sizeof(void*) != 4 || offsetof(ProcessEntryHead, HandleCount) == 76, "entry layout");

constexpr ULONG kSystemProcessInformation = 5;
constexpr NTSTATUS kStatusSuccess = 0;
constexpr NTSTATUS kStatusInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004L);
// Processes may start between the size query and the data query; a few larger tries
// cover that without looping for ever on a system that keeps refusing.
constexpr int kQueryAttempts = 8;
// A size query costs the system as much as the data query (it assembles the whole list
// either way), so the entries are asked for at once with a buffer that holds the
// processes of most systems; a larger list is asked for again.
constexpr ULONG kEntriesFirstSize = 256 * 1024;

LONG NTAPI QuerySystem(ULONG infoClass, void* buffer, ULONG length, ULONG* returned) {
  return NtQuerySystemInformation(static_cast<SYSTEM_INFORMATION_CLASS>(infoClass), buffer, length, returned);
}

std::int32_t HandleToInt(HANDLE h) { return static_cast<std::int32_t>(reinterpret_cast<INT_PTR>(h)); }

Text NameOfEntry(const UNICODE_STRING& name) {
  if (name.Buffer == nullptr) return "System Idle Process";
  // By its count: a terminating zero after the name is custom, not promised. The name
  // ends at a zero within it, as a zero-terminated text would.
  return WideToCodePage(name.Buffer, name.Length / 2, 936, WC_COMPOSITECHECK).c_str();
}

Text WorkingSetOfProcess(std::int32_t processId) {
  UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE,
                                   static_cast<DWORD>(processId)));
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (process) GetProcessMemoryInfo(process.get(), &counters, sizeof counters);
  return WorkingSetTextOf(counters.WorkingSetSize);
}

std::uint64_t CreationTimeOfEntry(const ProcessEntryHead& e) {
  return static_cast<std::uint64_t>(e.CreateTime.QuadPart);
}

// The fields the entry itself holds.
void ReadEntryFields(const ProcessEntryHead& e, ProcessRecord& r) {
  r.SequenceNumber += 1;
  r.ProcessName = NameOfEntry(e.ImageName);
  r.ProcessId = HandleToInt(e.UniqueProcessId);
  r.Reserved = 0;
  r.ParentProcessId = HandleToInt(e.InheritedFromUniqueProcessId);
  r.PriorityNumber = e.BasePriority;
  r.ThreadCount = static_cast<std::int32_t>(e.NumberOfThreads);
  r.PriorityText = PriorityTextOf(r.PriorityNumber);
  r.HandleTotal = static_cast<std::int32_t>(e.HandleCount);
}

// The fields that have the process opened.
void ReadOpenedFields(ProcessRecord& r) {
  r.AccountName = (r.ProcessId == 0 || r.ProcessId == 4) ? Text("SYSTEM") : AccountNameOfProcess(r.ProcessId);
  r.WorkingSetText = WorkingSetOfProcess(r.ProcessId);
  r.ImagePath = ImagePathOfProcess(r.ProcessId);
}

// Calls visit(entry) for every whole entry of the buffer, in buffer order.
template <class Visit>
void WalkEntries(const void* buffer, std::size_t size, Visit visit) {
  if (buffer == nullptr) return;
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  std::size_t at = 0;
  while (at <= size && size - at >= sizeof(ProcessEntryHead)) {
    ProcessEntryHead entry;
    std::memcpy(&entry, bytes + at, sizeof entry);
    visit(entry);
    if (entry.NextEntryOffset == 0) break;
    at += entry.NextEntryOffset;
  }
}

// The system's process information in 8-byte units, which keep the entries' 64-bit
// fields aligned; false when the system refuses it. The first data query gets a buffer of
// firstSize bytes, or of the size that a size query gives when firstSize is 0.
bool QueryProcessInformation(SystemInformationQuery query, ULONG firstSize, std::vector<ULONGLONG>& buffer) {
  ULONG size = firstSize;
  if (size == 0) query(kSystemProcessInformation, nullptr, 0, &size);
  for (int attempt = 0; attempt < kQueryAttempts; ++attempt) {
    buffer.assign((static_cast<std::size_t>(size) + 7) / 8, 0);
    ULONG returned = 0;
    const ULONG length = static_cast<ULONG>(buffer.size() * 8);
    const NTSTATUS status = query(kSystemProcessInformation, buffer.empty() ? nullptr : buffer.data(), length, &returned);
    if (status == kStatusSuccess) return true;
    if (status != kStatusInfoLengthMismatch) return false;
    // The list grew since it was measured: ask again with room for some more.
    const ULONG larger = (returned > length ? returned : length) + 16384;
    if (larger <= size) return false;
    size = larger;
  }
  return false;
}

}  // namespace

Text PriorityTextOf(std::int32_t priorityNumber) {
  if (priorityNumber == 0) return "暂缺";
  if (priorityNumber >= 8 && priorityNumber <= 11) return "标准";
  if (priorityNumber >= 12 && priorityNumber <= 14) return "高";
  return "未知";
}

Text NumberToFormattedText(double value) {
  const Text plain = ToText(value);
  if (plain.find_first_of("eEn") != Text::npos) return plain;  // exponent, inf, nan
  const std::size_t signEnd = (!plain.empty() && plain[0] == '-') ? 1 : 0;
  std::size_t intEnd = plain.find('.');
  if (intEnd == Text::npos) intEnd = plain.size();
  Text out = plain.substr(0, signEnd);
  for (std::size_t i = signEnd; i < intEnd; ++i) {
    out.push_back(plain[i]);
    const std::size_t left = intEnd - i - 1;
    if (left > 0 && left % 3 == 0) out.push_back(',');
  }
  out += plain.substr(intEnd);
  return out;
}

Text WorkingSetTextOf(std::uint64_t workingSetBytes) {
  return NumberToFormattedText(static_cast<double>(workingSetBytes) / 1024.0) + "K";
}

Text ImagePathOf(const Text& firstModulePath) {
  Text path = ToLowerCase(firstModulePath);
  if (FindText(path, "\\??\\", {}, false) != -1) path = path.substr(4);
  return path;
}

Text AccountNameOfProcess(std::int32_t processId) {
  HANDLE rawToken = nullptr;
  {
    UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(processId)));
    if (!process) return Text();
    if (!OpenProcessToken(process.get(), TOKEN_QUERY, &rawToken)) return Text();
  }
  std::vector<std::uint8_t> tokenUser;
  PSID sid = nullptr;
  {
    UniqueHandle token(rawToken);
    DWORD needed = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &needed);
    if (needed > 0) tokenUser.assign(needed, 0);
    DWORD returned = 0;
    const BOOL read = GetTokenInformation(token.get(), TokenUser, tokenUser.empty() ? nullptr : tokenUser.data(),
                                          needed, &returned);
    if (!read || tokenUser.size() < sizeof(TOKEN_USER)) return Text();
    sid = reinterpret_cast<const TOKEN_USER*>(tokenUser.data())->User.Sid;
  }
  DWORD nameLength = 0;
  DWORD domainLength = 0;
  SID_NAME_USE use;
  LookupAccountSidA(nullptr, sid, nullptr, &nameLength, nullptr, &domainLength, &use);
  if (nameLength == 0) return Text();
  std::string name(nameLength + 1, '\0');
  std::string domain(domainLength + 1, '\0');
  if (!LookupAccountSidA(nullptr, sid, &name[0], &nameLength, &domain[0], &domainLength, &use)) return Text();
  return Text(name.c_str());
}

Text FirstModulePathOfProcess(std::int32_t processId) {
  const DWORD id = processId == 0 ? GetCurrentProcessId() : static_cast<DWORD>(processId);
  UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id));
  if (!process) return Text();
  // Without a module the first entry of the process's loader list is read: the
  // executable, the first module that a module snapshot lists, for a fraction of the
  // snapshot's cost (which reads every module of the process).
  char path[MAX_PATH + 1] = {};
  if (GetModuleFileNameExA(process.get(), nullptr, path, MAX_PATH) == 0) return Text();
  return Text(path);
}

Text ImagePathOfProcess(std::int32_t processId) { return ImagePathOf(FirstModulePathOfProcess(processId)); }

int ReadProcessRecords(const void* buffer, std::size_t size, std::vector<ProcessRecord>& records) {
  std::vector<ProcessRecord>().swap(records);
  ProcessRecord working;
  WalkEntries(buffer, size, [&](const ProcessEntryHead& e) {
    ReadEntryFields(e, working);
    ReadOpenedFields(working);
    records.push_back(working);
  });
  return static_cast<int>(records.size());
}

int ReadProcessEntries(const void* buffer, std::size_t size, std::vector<ProcessEntry>& entries) {
  std::vector<ProcessEntry>().swap(entries);
  ProcessEntry working;
  WalkEntries(buffer, size, [&](const ProcessEntryHead& e) {
    ReadEntryFields(e, working.record);
    working.creationTime = CreationTimeOfEntry(e);
    entries.push_back(working);
  });
  return static_cast<int>(entries.size());
}

int QueryProcessRecordsWith(SystemInformationQuery query, std::vector<ProcessRecord>& records) {
  std::vector<ProcessRecord>().swap(records);
  std::vector<ULONGLONG> buffer;
  if (!QueryProcessInformation(query, 0, buffer)) return 0;
  return ReadProcessRecords(buffer.data(), buffer.size() * 8, records);
}

int QueryProcessRecords(std::vector<ProcessRecord>& records) {
  return QueryProcessRecordsWith(QuerySystem, records);
}

int QueryProcessEntries(std::vector<ProcessEntry>& entries) {
  std::vector<ProcessEntry>().swap(entries);
  std::vector<ULONGLONG> buffer;
  if (!QueryProcessInformation(QuerySystem, kEntriesFirstSize, buffer)) return 0;
  return ReadProcessEntries(buffer.data(), buffer.size() * 8, entries);
}

}  // namespace tarvik
