/*
 * Tests parsing, formatting and ordering of four-part versions, and checks that the running
 * version matches the stamped product version. Valid texts must round-trip through the formatter
 * and must parse the same way from a wide string.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "update/four_part_version.h"
#include "version_info.h"

namespace quarvelin {
namespace {

struct ParseCase {
  const char* Text;
  bool Valid;
  // Left default-constructed for invalid cases, where it is never compared.
  FourPartVersion Expected;
};
class VersionParsing : public testing::TestWithParam<ParseCase> {};
TEST_P(VersionParsing, TakesFourPlainNumbersOnly) {
  const ParseCase& c = GetParam();
  const std::optional<FourPartVersion> parsed = ParseFourPartVersion(std::string_view(c.Text));
  ASSERT_EQ(parsed.has_value(), c.Valid) << c.Text;
  if (!c.Valid) return;
  EXPECT_EQ(*parsed, c.Expected);
  EXPECT_EQ(FormatFourPartVersion(*parsed), c.Text);
  const std::string text(c.Text);
  // The texts are ASCII, so copying them char by char into a wstring widens them exactly.
  EXPECT_EQ(ParseFourPartVersion(std::wstring(text.begin(), text.end())), parsed);
}
// Each part must be a plain decimal from 0 to 65535, and there must be exactly four parts, with no
// sign, spaces, leading zeros or empty parts.
INSTANTIATE_TEST_SUITE_P(
    Texts, VersionParsing,
    testing::Values(ParseCase{"1.2.3.4", true, {{1, 2, 3, 4}}}, ParseCase{"0.0.0.0", true, {{0, 0, 0, 0}}},
                    ParseCase{"65535.65535.65535.65535", true, {{65535, 65535, 65535, 65535}}},
                    ParseCase{"10.0.200.42", true, {{10, 0, 200, 42}}}, ParseCase{"65536.0.0.0", false, {}},
                    ParseCase{"1.2.3.99999999999", false, {}}, ParseCase{"1.2.3", false, {}},
                    ParseCase{"1.2.3.4.5", false, {}}, ParseCase{"01.2.3.4", false, {}},
                    ParseCase{"1.2.3.4 ", false, {}}, ParseCase{" 1.2.3.4", false, {}},
                    ParseCase{"-1.2.3.4", false, {}}, ParseCase{"1.2.3.+4", false, {}},
                    ParseCase{"1..3.4", false, {}}, ParseCase{"1.2.3.", false, {}}, ParseCase{"", false, {}},
                    ParseCase{"a.b.c.d", false, {}}, ParseCase{"1.2.3.4a", false, {}}));

struct CompareCase {
  const char* Left;
  const char* Right;
  int Order;  // -1, 0, 1
};
class VersionOrder : public testing::TestWithParam<CompareCase> {};
TEST_P(VersionOrder, ComparesNumberByNumberFromTheLeft) {
  const CompareCase& c = GetParam();
  // These are dereferenced without a check because every text in the Pairs table is a valid
  // version.
  const FourPartVersion left = *ParseFourPartVersion(std::string_view(c.Left));
  const FourPartVersion right = *ParseFourPartVersion(std::string_view(c.Right));
  EXPECT_EQ(left > right, c.Order > 0);
  EXPECT_EQ(left == right, c.Order == 0);
  EXPECT_EQ(left < right, c.Order < 0);
}
// The ordering is numeric, not textual: 1.10 is greater than 1.9, and the first differing part
// decides.
INSTANTIATE_TEST_SUITE_P(Pairs, VersionOrder,
                         testing::Values(CompareCase{"1.10.0.0", "1.9.0.0", 1}, CompareCase{"0.1.0.10", "0.1.0.9", 1},
                                         CompareCase{"1.2.3.4", "1.2.3.4", 0}, CompareCase{"1.2.3.4", "1.2.3.5", -1},
                                         CompareCase{"2.0.0.0", "1.65535.65535.65535", 1},
                                         CompareCase{"0.0.0.1", "0.0.1.0", -1}, CompareCase{"1.0.0.0", "0.9.9.9", 1}));

TEST(RunningVersion, IsTheVersionTheBuildStampsIntoItsResources) {
  // ProductVersion comes from version_info.h, so this checks the parser and formatter against the
  // build's own stamp.
  EXPECT_EQ(FormatFourPartVersion(RunningVersion()), ProductVersion);
}

}  // namespace
}  // namespace quarvelin
