/*
 * Checks Base64Encode in two ways. The first is a table of reference encodings included from
 * base64_cases.inc, run in one test. The second is the RFC 4648 vectors plus two byte edge cases:
 * bytes with the high bit set, and a single zero byte.
 */
#include "pages/base64.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace quarvelin {
namespace {

struct Base64Case {
  std::string_view Input;
  std::string_view Expected;
};

const std::vector<Base64Case> ReferenceCases = {
#include "base64_cases.inc"
};

TEST(Base64Encode, MatchesAnIndependentEncoderOnEveryLengthUpTo300) {
  // Requires more than 300 entries, so an empty or truncated include fails here instead of passing
  // with nothing checked.
  ASSERT_GT(ReferenceCases.size(), 300u);
  for (const Base64Case& reference : ReferenceCases) {
    // ASSERT stops at the first mismatch, and the message gives that input's length, which
    // separates a padding fault (length mod 3) from a chunking fault.
    ASSERT_EQ(Base64Encode(reference.Input), reference.Expected) << "input length " << reference.Input.size();
  }
}

struct PaddingCase {
  std::string_view Input;
  std::string_view Expected;
};

class Base64Padding : public testing::TestWithParam<PaddingCase> {};

TEST_P(Base64Padding, EncodesRfc4648TestVectors) {
  EXPECT_EQ(Base64Encode(GetParam().Input), GetParam().Expected);
}

// RFC 4648 section 10, and the high bit of every byte value.
INSTANTIATE_TEST_SUITE_P(Rfc4648, Base64Padding,
                         testing::Values(PaddingCase{"", ""}, PaddingCase{"f", "Zg=="}, PaddingCase{"fo", "Zm8="},
                                         PaddingCase{"foo", "Zm9v"}, PaddingCase{"foob", "Zm9vYg=="},
                                         PaddingCase{"fooba", "Zm9vYmE="}, PaddingCase{"foobar", "Zm9vYmFy"},
                                         PaddingCase{std::string_view("\xff\xfe\xfd", 3), "//79"},
                                         PaddingCase{std::string_view("\x00", 1), "AA=="}));

}  // namespace
}  // namespace quarvelin
