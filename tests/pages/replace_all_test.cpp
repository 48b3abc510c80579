/*
 * Tests ReplaceAll on a table of texts: single, adjacent, near-overlapping, case-differing and
 * non-ASCII occurrences, and values that grow, shrink or delete the text. The cases fix three
 * rules. Replacement scans left to right, it never rescans an inserted value, and a match never
 * starts inside an earlier one.
 */
#include "pages/replace_all.h"

#include <gtest/gtest.h>

#include <string>

namespace quarvelin {
namespace {

struct ReplaceCase {
  const char* Name;
  std::wstring Text;
  std::wstring Placeholder;
  std::wstring Value;
  std::wstring Expected;
};

class ReplaceAllTable : public testing::TestWithParam<ReplaceCase> {};

// Each row checks the whole result string, so a stray or missing character anywhere fails the row.
TEST_P(ReplaceAllTable, ReplacesEveryOccurrenceOnce) {
  const ReplaceCase& c = GetParam();
  EXPECT_EQ(ReplaceAll(c.Text, c.Placeholder, c.Value), c.Expected);
}

// Two rows pin down the scanning rules. In ValueHoldsItsOwnPlaceholder, a search that restarted
// inside the inserted "[%X%]" would loop. In OccurrencesDoNotOverlap, "%X%X%" matches at 0, then
// resumes at "X%", which cannot match, leaving "vX%".
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceAllTable,
    testing::Values(
        ReplaceCase{"Single", L"a %X% b", L"%X%", L"1", L"a 1 b"},
        ReplaceCase{"ValueHoldsItsOwnPlaceholder", L"<%X%|%X%>", L"%X%", L"[%X%]", L"<[%X%]|[%X%]>"},
        ReplaceCase{"EmptyValueDeletes", L"a%X%b%X%c", L"%X%", L"", L"abc"},
        ReplaceCase{"AdjacentOccurrences", L"%X%%X%%X%", L"%X%", L"ab", L"ababab"},
        ReplaceCase{"EmptyValueOnAdjacentOccurrences", L"%X%%X%", L"%X%", L"", L""},
        ReplaceCase{"PlaceholderLongerThanText", L"%X", L"%X%", L"v", L"%X"},
        ReplaceCase{"PlaceholderAtTheVeryEnd", L"tail %X%", L"%X%", L"end", L"tail end"},
        ReplaceCase{"PlaceholderIsTheWholeText", L"%X%", L"%X%", L"whole", L"whole"},
        ReplaceCase{"CaseSensitive", L"%x% %X%", L"%X%", L"v", L"%x% v"},
        ReplaceCase{"OccurrencesDoNotOverlap", L"%X%X%", L"%X%", L"v", L"vX%"},
        ReplaceCase{"ValueShrinksText", L"%LONG_NAME%.", L"%LONG_NAME%", L"s", L"s."},
        ReplaceCase{"NoOccurrence", L"plain text", L"%X%", L"v", L"plain text"},
        ReplaceCase{"NonAsciiAround", L"\u017c\u2014%X%\u2014\u0105", L"%X%", L"\u0119", L"\u017c\u2014\u0119\u2014\u0105"}),
    [](const testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.Name); });

// An empty placeholder would match at every position, so the text must come back unchanged.
TEST(ReplaceAll, EmptyPlaceholderLeavesTextAlone) {
  // Every placeholder is a non-empty constant; an empty one must not loop.
  EXPECT_EQ(ReplaceAll(L"abc", L"", L"x"), L"abc");
}

}  // namespace
}  // namespace quarvelin
