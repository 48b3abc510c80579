/*
 * Tests the pure parts of crash reporting: the summary text, time and address formatting, telling
 * exception codes apart, naming report files and choosing which old reports to delete. Each test
 * checks exact output, so any change of format shows here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crash/crash_report.h"

namespace quarvelin {
namespace {

TEST(CrashSummary, SaysReleaseTimeCodeAndPlaceOneLineEach) {
  CrashFacts facts;
  facts.Version = "0.1.0.42";
  facts.UnixSeconds = 1797155700;  // 2026-12-13T09:55:00Z
  facts.ExceptionCode = 0xC0000005;
  facts.Module = L"EmbeddedBrowserWebView.dll";
  facts.Offset = 0x1a2b;
  EXPECT_EQ(FormatCrashSummary(facts),
            "Product: Quarvelin\nVersion: 0.1.0.42\nTime: 2026-12-13T09:55:00Z\nException: 0xC0000005\n"
            "Location: EmbeddedBrowserWebView.dll+0x1a2b\n");
}

TEST(CrashSummary, AnAddressInNoModuleIsGivenWhole) {
  // With no module name, the offset is the whole address, written in lower-case hexadecimal with a
  // 0x prefix.
  EXPECT_EQ(FormatModuleOffset(L"", 0x7ff600001234), "0x7ff600001234");
}

struct TimeCase {
  std::uint32_t UnixSeconds;
  const char* Text;
};
class UtcTime : public testing::TestWithParam<TimeCase> {};
TEST_P(UtcTime, IsWrittenAsIso8601) { EXPECT_EQ(FormatUtcTime(GetParam().UnixSeconds), GetParam().Text); }
// The cases cover zero, a leap day and the largest 32-bit unsigned value, which a signed 32-bit
// count would overflow.
INSTANTIATE_TEST_SUITE_P(Dates, UtcTime,
                         testing::Values(TimeCase{0, "1970-01-01T00:00:00Z"},
                                         TimeCase{951782400, "2000-02-29T00:00:00Z"},
                                         TimeCase{1797155700, "2026-12-13T09:55:00Z"},
                                         TimeCase{4294967295u, "2106-02-07T06:28:15Z"}));

struct CodeCase {
  std::uint32_t Code;
  bool Fault;
  bool GccUnwind;
};
class ExceptionKind : public testing::TestWithParam<CodeCase> {};
// Both predicates are checked on every code, and the table holds no code that is both.
TEST_P(ExceptionKind, FaultsAndTheRuntimesUnwindingAreToldApart) {
  EXPECT_EQ(IsFault(GetParam().Code), GetParam().Fault);
  EXPECT_EQ(IsGccUnwindCode(GetParam().Code), GetParam().GccUnwind);
}
// 0x23474343, the code after the three GCC ones, counts as neither. A breakpoint and MSVC's C++
// exception are no fault either.
INSTANTIATE_TEST_SUITE_P(Codes, ExceptionKind,
                         testing::Values(CodeCase{0xC0000005, true, false},   // access violation
                                         CodeCase{0xC00000FD, true, false},   // stack overflow
                                         CodeCase{0xC0000094, true, false},   // division by zero
                                         CodeCase{0xC000001D, true, false},   // illegal instruction
                                         CodeCase{0x20474343, false, true},   // GCC throw
                                         CodeCase{0x21474343, false, true},   // GCC unwind
                                         CodeCase{0x22474343, false, true},   // GCC forced unwind
                                         CodeCase{0x23474343, false, false},
                                         CodeCase{0xE06D7363, false, false},  // MSVC's C++ exception
                                         CodeCase{0x40010006, false, false},  // debug string
                                         CodeCase{0x406D1388, false, false},  // thread name
                                         CodeCase{0x80000003, false, false}));  // breakpoint

TEST(CrashFileStem, SortsByTimeAsText) {
  // The time fields have fixed widths, so text order follows time order whatever the trailing
  // numbers are.
  const std::wstring earlier = CrashFileStem(1797155700, 999, 4242);
  const std::wstring later = CrashFileStem(1797155701, 0, 7);
  EXPECT_EQ(earlier, L"crash-20261213-095500-999-4242");
  EXPECT_LT(earlier, later);
}

TEST(OldReports, OnlyThoseBeyondTheNewestKeptGo) {
  const std::vector<std::wstring> stems{L"crash-20261213-095503-000-1", L"crash-20261213-095500-000-1",
                                        L"crash-20261213-095502-000-1", L"crash-20261213-095501-000-1"};
  // The stems are ordered newest first by text, and all after the first 2 are returned: 03 and 02
  // stay, while 01 and 00 go, in that order, whatever the input order.
  EXPECT_EQ(StemsToRemove(stems, 2),
            (std::vector<std::wstring>{L"crash-20261213-095501-000-1", L"crash-20261213-095500-000-1"}));
  // Keeping as many as there are, or keeping more than an empty list holds, removes nothing.
  EXPECT_TRUE(StemsToRemove(stems, 4).empty());
  EXPECT_TRUE(StemsToRemove({}, 5).empty());
}

}  // namespace
}  // namespace quarvelin
