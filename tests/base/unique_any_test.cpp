/*
 * Tests UniqueAny's ownership rules with traits that record every closed handle. It then checks
 * the file and module owners against real system handles.
 */
#include "base/unique_any.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace quarvelin {
namespace {

// Handles are small integers; 0 means none. Every release is recorded.
std::vector<int> Closed;

struct CountingTraits {
  using Handle = int;
  static Handle Invalid() noexcept { return 0; }
  static void Close(Handle handle) noexcept { Closed.push_back(handle); }
};
using UniqueCounted = UniqueAny<CountingTraits>;

class UniqueAnyTest : public ::testing::Test {
 protected:
  // Closed is global, so each test starts from an empty record.
  void SetUp() override { Closed.clear(); }
};

TEST_F(UniqueAnyTest, ReleasesItsHandleOnceWhenDestroyed) {
  {
    UniqueCounted owner(7);
    EXPECT_TRUE(owner.Valid());
    EXPECT_EQ(owner.Get(), 7);
  }
  EXPECT_EQ(Closed, std::vector<int>{7});
}

TEST_F(UniqueAnyTest, AnEmptyOwnerReleasesNothing) {
  { UniqueCounted owner; EXPECT_FALSE(owner); }
  EXPECT_TRUE(Closed.empty());
}

TEST_F(UniqueAnyTest, MovingHandsTheHandleOverAndAssigningOverReleasesTheOldOne) {
  UniqueCounted first(1);
  UniqueCounted second(std::move(first));
  EXPECT_FALSE(first.Valid());
  EXPECT_EQ(second.Get(), 1);
  UniqueCounted third(3);
  third = std::move(second);
  // Move-assigning closes only the target's own handle 3; handle 1 moves on unclosed.
  EXPECT_EQ(Closed, std::vector<int>{3});
  EXPECT_EQ(third.Get(), 1);
  third.Reset();
  EXPECT_EQ(Closed, (std::vector<int>{3, 1}));
}

TEST_F(UniqueAnyTest, PutReleasesTheHandleHeldBeforeAFunctionWritesANewOne) {
  UniqueCounted owner(4);
  int* out = owner.Put();
  // Put closes the old handle at once, before the caller writes through the pointer.
  EXPECT_EQ(Closed, std::vector<int>{4});
  *out = 5;
  EXPECT_EQ(owner.Get(), 5);
}

TEST_F(UniqueAnyTest, ReleaseGivesTheHandleUpWithoutReleasingIt) {
  UniqueCounted owner(9);
  EXPECT_EQ(owner.Release(), 9);
  EXPECT_FALSE(owner.Valid());
  EXPECT_TRUE(Closed.empty());
}

TEST(UniqueFile, TreatsInvalidHandleValueAsNone) {
  // A missing path makes CreateFileW return INVALID_HANDLE_VALUE rather than null, and the owner
  // must still count as empty.
  UniqueFile file(CreateFileW(L"Z:\\no\\such\\folder\\file.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(file.Valid());
}

TEST(UniqueModule, FreesTheModuleItLoaded) {
  HMODULE probe = nullptr;
  {
    UniqueModule module(LoadLibraryExW(L"version.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    ASSERT_TRUE(module.Valid());
    EXPECT_TRUE(GetModuleHandleExW(0, L"version.dll", &probe));
    // GetModuleHandleExW with no flags adds a reference. Giving it back here leaves only the
    // owner's, so leaving the scope should unload the library.
    FreeLibrary(probe);
  }
  EXPECT_EQ(GetModuleHandleW(L"version.dll"), nullptr);
}

}  // namespace
}  // namespace quarvelin
