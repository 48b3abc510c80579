#include "crash/crash_report.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "base/utf_conversion.h"

namespace quarvelin {

namespace {

struct UtcParts {
  int Year;
  unsigned Month, Day, Hour, Minute, Second;
};

UtcParts SplitUtc(std::uint32_t unixSeconds) {
  using namespace std::chrono;
  const sys_seconds at{seconds{unixSeconds}};
  const sys_days day = floor<days>(at);
  const year_month_day date{day};
  const hh_mm_ss time{at - day};
  return UtcParts{static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<unsigned>(time.hours().count()),
                  static_cast<unsigned>(time.minutes().count()), static_cast<unsigned>(time.seconds().count())};
}

}  // namespace

std::string FormatUtcTime(std::uint32_t unixSeconds) {
  const UtcParts t = SplitUtc(unixSeconds);
  char text[32];
  std::snprintf(text, sizeof(text), "%04d-%02u-%02uT%02u:%02u:%02uZ", t.Year, t.Month, t.Day, t.Hour, t.Minute,
                t.Second);
  return text;
}

std::string FormatModuleOffset(const std::wstring& module, std::uint64_t offset) {
  char number[24];
  std::snprintf(number, sizeof(number), "0x%llx", static_cast<unsigned long long>(offset));
  return module.empty() ? std::string(number) : WideToUtf8(module) + "+" + number;
}

std::string FormatCrashSummary(const CrashFacts& facts) {
  char code[16];
  std::snprintf(code, sizeof(code), "0x%08X", static_cast<unsigned>(facts.ExceptionCode));
  return "Product: Quarvelin\nVersion: " + facts.Version + "\nTime: " + FormatUtcTime(facts.UnixSeconds) +
         "\nException: " + code + "\nLocation: " + FormatModuleOffset(facts.Module, facts.Offset) + "\n";
}

bool IsFault(std::uint32_t exceptionCode) {
  switch (exceptionCode) {
    case 0xC0000005:  // access violation
    case 0xC0000006:  // in-page error
    case 0xC000001D:  // illegal instruction
    case 0xC0000025:  // noncontinuable exception
    case 0xC0000026:  // invalid disposition
    case 0xC000008C:  // array bounds exceeded
    case 0xC0000094:  // integer division by zero
    case 0xC0000095:  // integer overflow
    case 0xC0000096:  // privileged instruction
    case 0xC00000FD:  // stack overflow
    case 0xC0000409:  // stack buffer overrun (fail fast)
    case 0x80000002:  // datatype misalignment
      return true;
    default:
      return false;
  }
}

bool IsGccUnwindCode(std::uint32_t exceptionCode) {
  // "GCC" in the low three bytes; the top byte tells throw, unwind and forced unwind apart.
  return (exceptionCode & 0x00FFFFFFu) == 0x00474343u && (exceptionCode >> 24) >= 0x20 && (exceptionCode >> 24) <= 0x22;
}

std::wstring CrashFileStem(std::uint32_t unixSeconds, unsigned milliseconds, std::uint32_t processId) {
  const UtcParts t = SplitUtc(unixSeconds);
  wchar_t text[64];
  std::swprintf(text, std::size(text), L"crash-%04d%02u%02u-%02u%02u%02u-%03u-%u", t.Year, t.Month, t.Day, t.Hour,
                t.Minute, t.Second, milliseconds % 1000, static_cast<unsigned>(processId));
  return text;
}

std::vector<std::wstring> StemsToRemove(std::vector<std::wstring> stems, std::size_t keep) {
  // The stem begins with the time at fixed width, so the text order is the time order.
  std::sort(stems.begin(), stems.end(), std::greater<>());
  if (stems.size() <= keep) return {};
  return std::vector<std::wstring>(stems.begin() + static_cast<std::ptrdiff_t>(keep), stems.end());
}

}  // namespace quarvelin
