// The settings texts: numbers as _wtoi reads them, and release channel lists.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "loader/release_channel_list.h"
#include "loader/wide_to_int.h"

namespace quarvelin {
namespace {

// One row pairs a text with the int WideToInt must return for it.
struct WideToIntCase {
  const wchar_t* Text;
  int Expected;
};

class WideToIntTest : public ::testing::TestWithParam<WideToIntCase> {};

TEST_P(WideToIntTest, ReadsLikeTheRuntimeLibrary) { EXPECT_EQ(WideToInt(GetParam().Text), GetParam().Expected); }

// The rows pin down the rules. Leading spaces, tabs, CR and LF are skipped, and reading stops at
// the first non-digit, so "1abc" gives 1. A sign must be followed directly by digits, so "- 4"
// gives 0, and "0x1" gives 0 because the x ends the number. Values past the int range clamp rather
// than wrap, and the exact limits are included.
INSTANTIATE_TEST_SUITE_P(Texts, WideToIntTest,
                         ::testing::Values(WideToIntCase{L"1", 1}, WideToIntCase{L" 1", 1},
                                           WideToIntCase{L"\t\r\n 1", 1}, WideToIntCase{L"1abc", 1},
                                           WideToIntCase{L"abc", 0}, WideToIntCase{L"", 0},
                                           WideToIntCase{L"-3", -3}, WideToIntCase{L"+4", 4},
                                           WideToIntCase{L"- 4", 0}, WideToIntCase{L"0x1", 0},
                                           WideToIntCase{L"99999999999", INT_MAX},
                                           WideToIntCase{L"-99999999999", INT_MIN},
                                           WideToIntCase{L"2147483647", INT_MAX},
                                           WideToIntCase{L"-2147483648", INT_MIN}));

// Expected is a mask in which channel n sets bit 1 << n.
struct ChannelListCase {
  const wchar_t* Text;
  std::uint32_t Expected;
};

class ReleaseChannelListTest : public ::testing::TestWithParam<ChannelListCase> {};

// Every text, even the empty one, must also mark the list as set.
TEST_P(ReleaseChannelListTest, SetsTheListedChannels) {
  LoaderSettings settings;
  ParseReleaseChannelList(GetParam().Text, settings);
  EXPECT_EQ(settings.ReleaseChannels, GetParam().Expected);
  EXPECT_TRUE(settings.ReleaseChannelsSet);
}

// Worked example: "4,3" sets bits 4 and 3, giving 0b11000 (24). An empty entry between commas adds
// nothing. A non-empty entry that is out of range 0..4, negative, or without digits falls back to
// channel 0; "beta" reads as 0 by the WideToInt rows above. Spaces around a number are ignored.
INSTANTIATE_TEST_SUITE_P(Lists, ReleaseChannelListTest,
                         ::testing::Values(ChannelListCase{L"0,2", 0b00101},   // stable and dev
                                           ChannelListCase{L"1,", 0b00010},    // beta only
                                           ChannelListCase{L"7", 0b00001},     // out of range: stable
                                           ChannelListCase{L"-1", 0b00001},    // negative: stable
                                           ChannelListCase{L",", 0},           // no channel at all
                                           ChannelListCase{L"", 0},            // set, yet nothing allowed
                                           ChannelListCase{L"beta", 0b00001},  // no digits: stable
                                           ChannelListCase{L"4,3", 0b11000},
                                           ChannelListCase{L" 2 , 3", 0b01100},
                                           ChannelListCase{L"1,,2", 0b00110},
                                           ChannelListCase{L",4", 0b10000},
                                           ChannelListCase{L"0,1,2,3,4", 0b11111}));

// Parsing ORs into the existing mask rather than replacing it: 0b01000 | 0b00010 = 0b01010.
TEST(ReleaseChannelListTest, AddsToChannelsAlreadySet) {
  LoaderSettings settings;
  settings.ReleaseChannels = 0b01000;
  ParseReleaseChannelList(L"1", settings);
  EXPECT_EQ(settings.ReleaseChannels, 0b01010u);
}

}  // namespace
}  // namespace quarvelin
