#include "base/format_hresult_hex.h"

#include <gtest/gtest.h>

namespace quarvelin {
namespace {

struct HresultCase {
  unsigned long Value;
  const wchar_t* Text;
};

class HresultTextTable : public ::testing::TestWithParam<HresultCase> {};

// Every writer of a result code (notice, journal, support tool) gets the same
// ten characters, leading zeros kept.
TEST_P(HresultTextTable, IsZeroXAndEightUpperCaseDigitsWideAndNarrow) {
  const HRESULT value = static_cast<HRESULT>(GetParam().Value);
  EXPECT_EQ(HresultText(value), GetParam().Text);
  const std::wstring wide = GetParam().Text;
  EXPECT_EQ(FormatHresult(value), std::string(wide.begin(), wide.end()));
}

INSTANTIATE_TEST_SUITE_P(Values, HresultTextTable,
                         ::testing::Values(HresultCase{0x00000000, L"0x00000000"},
                                           HresultCase{0x80070002, L"0x80070002"},
                                           HresultCase{0x8007000E, L"0x8007000E"},
                                           HresultCase{0x00000001, L"0x00000001"},
                                           HresultCase{0xFFFFFFFF, L"0xFFFFFFFF"}));

}  // namespace
}  // namespace quarvelin
