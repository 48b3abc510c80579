/*
 * Checks the signing helpers piece by piece: hex encoding of bytes, turning clock ticks into whole
 * seconds, decimal formatting, building the "tag:seconds" message, the final signature's shape,
 * and the wiping of the restored secret. Most suites are value-parameterised. Each case struct
 * carries one input and the exact output expected for it, so adding a case means adding one more
 * Values entry. The signature test compares signatures only with each other, since no expected
 * digests are written out here.
 */
#include "host/compute_signature.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "host/signing_secret.h"

namespace quarvelin {
namespace {

// One input byte string and the exact lowercase hex it must produce.
struct HexCase {
  std::vector<unsigned char> bytes;
  std::string text;
};

class ToHexLowerTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(ToHexLowerTest, WritesTwoLowerCaseDigitsPerByteHighNibbleFirst) {
  EXPECT_EQ(ToHexLower(GetParam().bytes), GetParam().text);
}

// The empty case checks that zero bytes give an empty string rather than failing.
INSTANTIATE_TEST_SUITE_P(Bytes, ToHexLowerTest,
                         ::testing::Values(HexCase{{0x0A}, "0a"}, HexCase{{0xF0}, "f0"}, HexCase{{0x00, 0xFF}, "00ff"},
                                           HexCase{{0xAB, 0xCD, 0xEF, 0x09}, "abcdef09"}, HexCase{{}, ""}));

TEST(ToHexLower, EveryDigestGivesSixtyFourLowerCaseHexCharacters) {
  Sha256Digest digest{};
  // Eight 32-byte digests starting at 0, 32, ..., 224 cover every byte value from 0x00 to 0xFF
  // once, so every possible pair of hex digits is produced somewhere.
  for (int start = 0; start < 256; start += 32) {
    for (size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<unsigned char>(start + static_cast<int>(i));
    const std::string text = ToHexLower(digest);
    ASSERT_EQ(text.size(), 64u);
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
  }
}

// reading is a label printed on failure, unixTicks the clock reading, and second the whole second
// expected from it.
struct TruncationCase {
  const char* reading;
  std::int64_t unixTicks;
  std::int64_t second;
};

class TimestampFromUnixTicksTest : public ::testing::TestWithParam<TruncationCase> {};

TEST_P(TimestampFromUnixTicksTest, TruncatesTowardZero) {
  EXPECT_EQ(TimestampFromUnixTicks(GetParam().unixTicks), GetParam().second) << GetParam().reading;
}

constexpr std::int64_t N = 1'700'000'000;
// The cases assume ten million ticks per second, as the labels show: -10'000'000 is "exactly 1 s
// before 1970". Truncating toward zero makes negative readings round up, so -15'000'000 (-1.5 s)
// gives -1, not -2, and every reading from -9'999'999 to 9'999'999 gives 0. The extremes cover the
// full int64 range: max / 10'000'000 is 922'337'203'685 once the remainder is dropped.
INSTANTIATE_TEST_SUITE_P(
    ClockReadings, TimestampFromUnixTicksTest,
    ::testing::Values(TruncationCase{"the epoch", 0, 0},
                      TruncationCase{"0.9999999 s past N", N * TicksPerSecond + 9'999'999, N},
                      TruncationCase{"exactly N+1", (N + 1) * TicksPerSecond, N + 1},
                      TruncationCase{"100 ns before 1970", -1, 0},
                      TruncationCase{"0.5 s before 1970", -5'000'000, 0},
                      TruncationCase{"exactly 1 s before 1970", -10'000'000, -1},
                      TruncationCase{"1.5 s before 1970", -15'000'000, -1},
                      TruncationCase{"latest reading", std::numeric_limits<std::int64_t>::max(), 922'337'203'685},
                      TruncationCase{"earliest reading", std::numeric_limits<std::int64_t>::min(), -922'337'203'685}));

struct DecimalCase {
  std::int64_t timestamp;
  std::string text;
};

class FormatTimestampTest : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(FormatTimestampTest, WritesPlainDecimalInBothWidths) {
  EXPECT_EQ(FormatTimestamp(GetParam().timestamp), GetParam().text);
  // The wide form must hold the same ASCII characters, widened one to one.
  EXPECT_EQ(FormatTimestampWide(GetParam().timestamp),
            std::wstring(GetParam().text.begin(), GetParam().text.end()));
}

// The most negative int64 has no positive counterpart, so this case checks that its sign and all
// nineteen digits come out.
INSTANTIATE_TEST_SUITE_P(Values, FormatTimestampTest,
                         ::testing::Values(DecimalCase{0, "0"}, DecimalCase{7, "7"}, DecimalCase{-1, "-1"},
                                           DecimalCase{1'700'000'000, "1700000000"},
                                           DecimalCase{-922'337'203'685, "-922337203685"},
                                           DecimalCase{std::numeric_limits<std::int64_t>::min(),
                                                       "-9223372036854775808"}));

struct MessageCase {
  std::int64_t timestamp;
  std::string message;
};

class BuildSignedMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(BuildSignedMessageTest, IsTagColonDecimalAndNothingElse) {
  const std::string message = BuildSignedMessage(ClientTag, GetParam().timestamp);
  EXPECT_EQ(message, GetParam().message);
}

// Negative seconds keep their minus sign right after the colon, with no padding.
INSTANTIATE_TEST_SUITE_P(Timestamps, BuildSignedMessageTest,
                         ::testing::Values(MessageCase{0, "desktop-app:0"},  // 13 bytes
                                           MessageCase{1'700'000'000, "desktop-app:1700000000"},  // 22 bytes
                                           MessageCase{9'999'999'999, "desktop-app:9999999999"},
                                           MessageCase{-1, "desktop-app:-1"},
                                           MessageCase{-922'337'203'685, "desktop-app:-922337203685"}));  // 25

// Each signature is computed twice for the same second to show it is deterministic. The set must
// end with five entries, so no two of the seconds 0, 1, -1, N and N+1 share a signature.
TEST(ComputeSignature, IsSixtyFourLowerCaseHexAndDependsOnTheSecond) {
  std::set<std::string> seen;
  for (const std::int64_t second : {std::int64_t{0}, std::int64_t{1}, std::int64_t{-1}, N, N + 1}) {
    const std::string signature = ComputeSignature(ClientTag, second);
    ASSERT_EQ(signature.size(), 64u);
    EXPECT_EQ(signature.find_first_not_of("0123456789abcdef"), std::string::npos) << signature;
    EXPECT_EQ(ComputeSignature(ClientTag, second), signature) << "same second, same signature";
    seen.insert(signature);
  }
  EXPECT_EQ(seen.size(), 5u);
}

TEST(RestoredSigningSecret, WipesItsBytesWhenItGoesAway) {
  // Placement new into a raw byte buffer lets the test read the same memory after the destructor
  // has run.
  alignas(RestoredSigningSecret) unsigned char storage[sizeof(RestoredSigningSecret)];
  auto* secret = new (storage) RestoredSigningSecret();
  bool anyNonZero = false;
  for (size_t i = 0; i < RestoredSigningSecret::Size(); ++i) anyNonZero |= secret->Data()[i] != 0;
  // If the restored secret were all zero, a destructor that did nothing would still pass the check
  // below.
  ASSERT_TRUE(anyNonZero) << "a secret of 64 zero bytes would make this test meaningless";
  secret->~RestoredSigningSecret();
  // Every byte of the object's storage is checked, not only the Size() secret bytes, so any other
  // member must end up zero too.
  for (size_t i = 0; i < sizeof storage; ++i) EXPECT_EQ(storage[i], 0) << "byte " << i;
}

}  // namespace
}  // namespace quarvelin
