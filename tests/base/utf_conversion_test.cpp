/*
 * Checks Utf8ToWide on fixed cases from empty input up to four-byte sequences, and that malformed
 * bytes become replacement characters.
 */
#include "base/utf_conversion.h"

#include <gtest/gtest.h>

#include <string>

namespace quarvelin {
namespace {

struct ConversionCase {
  const char* Name;
  std::string Utf8;
  std::wstring Expected;
};

class Utf8ToWideTable : public testing::TestWithParam<ConversionCase> {};

TEST_P(Utf8ToWideTable, Converts) { EXPECT_EQ(Utf8ToWide(GetParam().Utf8), GetParam().Expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToWideTable,
    testing::Values(ConversionCase{"Empty", "", L""},
                    ConversionCase{"Ascii", "data:image/png;base64,QQ==", L"data:image/png;base64,QQ=="},
                    ConversionCase{"TwoByteSequence", "\xc5\xbc", L"\u017c"},
                    ConversionCase{"ThreeByteEmDash", "\xe2\x80\x94", L"\u2014"},
                    ConversionCase{"FourByteGivesSurrogatePair", "\xf0\x9f\x8e\xae", std::wstring{wchar_t(0xD83C), wchar_t(0xDFAE)}},
                    ConversionCase{"EmbeddedNulKept", std::string("a\0b", 3), std::wstring(L"a\0b", 3)}),
    [](const testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.Name); });

TEST(Utf8ToWide, InvalidBytesBecomeReplacementCharactersNotAnEmptyResult) {
  const std::wstring wide = Utf8ToWide("ok\xff\xfe!");
  ASSERT_FALSE(wide.empty());
  EXPECT_EQ(wide.substr(0, 2), L"ok");
  // Only the presence of U+FFFD is checked, not how many the two bad bytes produce.
  EXPECT_NE(wide.find(L'\uFFFD'), std::wstring::npos);
  EXPECT_EQ(wide.back(), L'!');
}

TEST(Utf8ToWide, LoneContinuationByteIsReplaced) {
  EXPECT_EQ(Utf8ToWide("\x80"), L"\uFFFD");
}

}  // namespace
}  // namespace quarvelin
