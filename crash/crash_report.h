// The plain-data side of crash reports: what a report says, what its files are
// called and which old ones go. No system calls here, so each rule is tested
// on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quarvelin {

// What one crash report tells: the release, when, what was raised and where.
struct CrashFacts {
  std::string Version;
  std::uint32_t UnixSeconds = 0;  // UTC
  std::uint32_t ExceptionCode = 0;
  std::wstring Module;  // file name only; empty when the address is in no module
  std::uint64_t Offset = 0;  // from the module's base, or the plain address when there is no module
};

// "2026-12-13T09:55:00Z".
std::string FormatUtcTime(std::uint32_t unixSeconds);
// "Quarvelin.exe+0x1a2b", or "0x7ff600001234" when the address is in no module.
std::string FormatModuleOffset(const std::wstring& module, std::uint64_t offset);
// The text file beside a dump, one `Name: value` line each.
std::string FormatCrashSummary(const CrashFacts& facts);

// A hardware fault (access violation, illegal instruction, stack overflow,
// division by zero, ...): what a window procedure must never survive. Software
// exceptions (C++ throws, debugger notices) are not faults.
bool IsFault(std::uint32_t exceptionCode);
// GCC's own exceptions for throwing and unwinding C++ exceptions, which pass
// through the unhandled-exception filter on their way to std::terminate.
bool IsGccUnwindCode(std::uint32_t exceptionCode);

// "crash-20261213-095500-123-4242": sorts by time, unique per process.
std::wstring CrashFileStem(std::uint32_t unixSeconds, unsigned milliseconds, std::uint32_t processId);
// Of the reports' stems (any order), the ones beyond the newest `keep`.
std::vector<std::wstring> StemsToRemove(std::vector<std::wstring> stems, std::size_t keep);

}  // namespace quarvelin
