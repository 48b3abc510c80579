// ParseReleaseChannelList: a comma-separated list of release channel numbers
// (0 stable ... 4 internal), as set in an environment variable or a policy.
#pragma once

#include <string_view>

#include "loader/loader_settings.h"
#include "loader/runtime_channels.h"

namespace quarvelin {

// Taken from the right, item by item. Numbers outside 0..4 (negative ones
// and texts without digits included) allow the stable channel, so a mistyped
// list never locks a user out of the most common runtime. Bits are OR-ed
// into ReleaseChannels; ReleaseChannelsSet becomes true even when no bit was
// set (a lone comma allows no channel at all).
void ParseReleaseChannelList(std::wstring_view text, LoaderSettings& settings);

}  // namespace quarvelin
