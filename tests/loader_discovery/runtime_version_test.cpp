// Version texts of every shape, read like wcstol part by part.
#include <gtest/gtest.h>

#include <optional>

#include "loader/runtime_version.h"

namespace quarvelin {
namespace {

// One row of the table: a version text and what ParseVersion should give for it, or nullopt when
// no first part can be read. For "120.5beta" the read stops at "beta", so the parts it never
// reaches stay 0 and the result is {120, 5, 0, 0}.
struct VersionCase {
  const wchar_t* Text;
  std::optional<RuntimeVersion> Expected;
};

class ParseVersionTest : public ::testing::TestWithParam<VersionCase> {};

// The whole optional is compared, so a case expecting nullopt fails if any version comes back, and
// a case expecting a version fails on nullopt.
TEST_P(ParseVersionTest, ReadsTheParts) { EXPECT_EQ(ParseVersion(GetParam().Text), GetParam().Expected); }

// The cases follow a wcstol-style read. Spaces before a part are skipped (" 7. 8" gives 7, 8). An
// empty part reads as 0 and ends the read ("1..2" never reaches the 2). Parts past the fourth are
// ignored. "-1" wraps to 0xFFFFFFFF in an unsigned part. "99999999999" clamps at 2147483647, the
// limit of a 32-bit long.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseVersionTest,
    ::testing::Values(VersionCase{L"120.0.2210.91", RuntimeVersion{120, 0, 2210, 91}},
                      VersionCase{L"120", RuntimeVersion{120, 0, 0, 0}},
                      VersionCase{L"120.5beta", RuntimeVersion{120, 5, 0, 0}},
                      VersionCase{L"x", std::nullopt}, VersionCase{L"", std::nullopt},
                      VersionCase{L".1", std::nullopt},
                      VersionCase{L"1..2", RuntimeVersion{1, 0, 0, 0}},
                      VersionCase{L"1.2.3.4.5", RuntimeVersion{1, 2, 3, 4}},
                      VersionCase{L"1.2.", RuntimeVersion{1, 2, 0, 0}},
                      VersionCase{L" 7. 8", RuntimeVersion{7, 8, 0, 0}},
                      VersionCase{L"-1", RuntimeVersion{0xFFFFFFFFu, 0, 0, 0}},
                      VersionCase{L"99999999999.1", RuntimeVersion{2147483647u, 1, 0, 0}},
                      VersionCase{L"86.0.616.0", RuntimeVersion{86, 0, 616, 0}}));

// A pair of versions and the sign CompareVersions(A, B) should have: -1, 0 or 1.
struct CompareCase {
  RuntimeVersion A;
  RuntimeVersion B;
  int Sign;
};

class CompareVersionsTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareVersionsTest, FirstDifferingPartDecides) {
  const int result = CompareVersions(GetParam().A, GetParam().B);
  // (result > 0) - (result < 0) turns any positive result into 1 and any negative one into -1, so
  // only the sign of CompareVersions is checked, not its size.
  EXPECT_EQ((result > 0) - (result < 0), GetParam().Sign);
}

INSTANTIATE_TEST_SUITE_P(Pairs, CompareVersionsTest,
                         ::testing::Values(CompareCase{{86, 0, 616, 0}, MinimumRuntimeVersion, 0},
                                           CompareCase{{86, 0, 615, 999}, MinimumRuntimeVersion, -1},
                                           CompareCase{{87, 0, 0, 0}, MinimumRuntimeVersion, 1},
                                           CompareCase{{86, 1, 0, 0}, MinimumRuntimeVersion, 1},
                                           CompareCase{{0xFFFFFFFFu, 0, 0, 0}, MinimumRuntimeVersion, 1}));

}  // namespace
}  // namespace quarvelin
