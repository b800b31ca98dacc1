// One record per entry of the system's process information, in the system's order.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/text.h"

namespace tarvik {

struct ProcessRecord {
  std::int32_t ProcessId = 0;
  Text ProcessName;
  std::int32_t Reserved = 0;
  std::int32_t ParentProcessId = 0;
  std::int32_t PriorityNumber = 0;
  std::int32_t ThreadCount = 0;
  Text WorkingSetText;
  Text AccountName;
  std::int32_t HandleTotal = 0;
  Text PriorityText;
  std::int32_t SequenceNumber = 0;
  Text ImagePath;
};

// Replaces the list's content by one record per process running now. 0 records when
// the system refuses the query.
int QueryProcessRecords(std::vector<ProcessRecord>& records);

// A record holding only what its entry of the system's process information holds, read
// without opening the process: AccountName, WorkingSetText and ImagePath stay empty, for
// the caller to read where it needs them. With it the process's creation time (100 ns
// units since 1601, as GetProcessTimes gives it), which tells the process apart from a
// later one that the system has given the same ID.
struct ProcessEntry {
  ProcessRecord record;
  std::uint64_t creationTime = 0;
};
int QueryProcessEntries(std::vector<ProcessEntry>& entries);

// The same with the system's query given: NtQuerySystemInformation's form, for tests.
using SystemInformationQuery = LONG(NTAPI*)(ULONG infoClass, void* buffer, ULONG length, ULONG* returnedLength);
int QueryProcessRecordsWith(SystemInformationQuery query, std::vector<ProcessRecord>& records);

// The walks behind QueryProcessRecords and QueryProcessEntries, over a buffer laid out as
// the system writes its process information. They stop at an entry that would reach past
// the buffer's end.
int ReadProcessRecords(const void* buffer, std::size_t size, std::vector<ProcessRecord>& records);
int ReadProcessEntries(const void* buffer, std::size_t size, std::vector<ProcessEntry>& entries);

// The user name (without domain) of the process's token; empty when it cannot be read.
Text AccountNameOfProcess(std::int32_t processId);

// The file path of the process's first module (its executable) as the system gives it;
// empty when the process cannot be read. Process 0 stands for the calling process, as it
// does for a module snapshot.
Text FirstModulePathOfProcess(std::int32_t processId);
// ImagePath of the process's record.
Text ImagePathOfProcess(std::int32_t processId);

// Pieces of a record, on their own so that they can be checked one by one.
Text PriorityTextOf(std::int32_t priorityNumber);
Text WorkingSetTextOf(std::uint64_t workingSetBytes);
Text ImagePathOf(const Text& firstModulePath);

// "%.13g" with a comma before every group of three digits left of the decimal point.
Text NumberToFormattedText(double value);

}  // namespace tarvik
