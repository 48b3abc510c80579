/*
 * Tests the rollout gate and the per-user bucket kept in the registry. InsideRollout is checked at
 * its boundaries. The BucketKey fixture points ReadOrDrawUpdateBucket at a key of its own under
 * HKCU and reads back what was stored. This lets tests show that a bucket is drawn once and kept,
 * that a stored 0–99 is used as it is, that an out-of-range or non-DWORD value is drawn again, and
 * that draws cover the range.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <set>
#include <string>

#include "update/rollout_bucket.h"

namespace quarvelin {
namespace {

struct RolloutCase {
  unsigned Bucket;
  unsigned Rollout;
  bool Inside;
};
class Rollout : public testing::TestWithParam<RolloutCase> {};
TEST_P(Rollout, ReachesTheBucketsBelowIt) {
  EXPECT_EQ(InsideRollout(GetParam().Bucket, GetParam().Rollout), GetParam().Inside);
}
// A bucket is inside when it is below the rollout, so rollout 0 admits no bucket and 100 admits
// all of 0–99. For example, 49 is inside 50 and 50 is not.
INSTANTIATE_TEST_SUITE_P(Boundaries, Rollout,
                         testing::Values(RolloutCase{0, 0, false}, RolloutCase{99, 0, false}, RolloutCase{0, 1, true},
                                         RolloutCase{99, 1, false}, RolloutCase{0, 99, true},
                                         RolloutCase{98, 99, true}, RolloutCase{99, 99, false},
                                         RolloutCase{0, 100, true}, RolloutCase{99, 100, true},
                                         RolloutCase{49, 50, true}, RolloutCase{50, 50, false}));

// A key of the test's own under HKCU, removed before and after.
class BucketKey : public testing::Test {
 protected:
  // The process id in the name keeps test processes that run at the same time apart.
  const std::wstring Key = L"Software\\Tavrilo\\QuarvelinTests\\Bucket" + std::to_wstring(GetCurrentProcessId());
  // Deleting first means a key left by a run that crashed cannot pass for a kept bucket.
  void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, Key.c_str()); }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, Key.c_str()); }

  std::optional<DWORD> Stored() const {
    DWORD value = 0;
    DWORD size = sizeof(value);
    // RRF_RT_REG_DWORD limits the read to DWORD values, so a REG_SZ value reads back as nullopt.
    if (RegGetValueW(HKEY_CURRENT_USER, Key.c_str(), L"UpdateBucket", RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS) {
      return std::nullopt;
    }
    return value;
  }
  // Writes any type and size as raw bytes, which is how the tests plant mistyped values.
  void Store(DWORD type, const void* data, DWORD size) const {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, Key.c_str(), L"UpdateBucket", type, data, size), ERROR_SUCCESS);
  }
  std::optional<unsigned> Bucket() const { return ReadOrDrawUpdateBucket(HKEY_CURRENT_USER, Key.c_str(), L"UpdateBucket"); }
};

TEST_F(BucketKey, IsDrawnOnceAndKept) {
  const std::optional<unsigned> first = Bucket();
  ASSERT_TRUE(first);
  EXPECT_LT(*first, 100u);
  EXPECT_EQ(Stored(), std::optional<DWORD>(*first));
  // Later calls must return the stored bucket rather than draw again.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Bucket(), first);
}

TEST_F(BucketKey, AKeptBucketIsUsedAsItIs) {
  for (const DWORD kept : {0u, 37u, 99u}) {
    Store(REG_DWORD, &kept, sizeof(kept));
    EXPECT_EQ(Bucket(), std::optional<unsigned>(kept));
  }
}

TEST_F(BucketKey, AnOutOfRangeOrMistypedBucketIsDrawnAgain) {
  const DWORD tooLarge = 100;
  Store(REG_DWORD, &tooLarge, sizeof(tooLarge));
  std::optional<unsigned> drawn = Bucket();
  ASSERT_TRUE(drawn);
  EXPECT_LT(*drawn, 100u);
  EXPECT_EQ(Stored(), std::optional<DWORD>(*drawn));

  const wchar_t text[] = L"12";
  // Stored() reading back the drawn number proves the REG_SZ value was replaced by a DWORD.
  Store(REG_SZ, text, sizeof(text));
  drawn = Bucket();
  ASSERT_TRUE(drawn);
  EXPECT_LT(*drawn, 100u);
  EXPECT_EQ(Stored(), std::optional<DWORD>(*drawn));
}

TEST_F(BucketKey, DrawsSpreadOverTheWholeRange) {
  std::set<unsigned> seen;
  for (int i = 0; i < 400; ++i) {
    // The key is removed on every pass, so each call draws a new bucket instead of reading the
    // last one.
    RegDeleteTreeW(HKEY_CURRENT_USER, Key.c_str());
    const std::optional<unsigned> drawn = Bucket();
    ASSERT_TRUE(drawn);
    ASSERT_LT(*drawn, 100u);
    seen.insert(*drawn);
  }
  // 400 fair draws miss more than a third of 100 buckets with a chance far
  // below one in a billion; a constant or a narrow draw fails at once.
  EXPECT_GT(seen.size(), 66u);
}

}  // namespace
}  // namespace quarvelin
