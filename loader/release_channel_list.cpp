/*
 * Walks the list from its right end, cutting at each comma, and ORs one bit per non-empty item
 * into ReleaseChannels.
 */
#include "loader/release_channel_list.h"

#include "loader/wide_to_int.h"

namespace quarvelin {

namespace {
std::uint32_t ChannelBit(std::wstring_view item) {
  const int channel = WideToInt(item);
  // "2" gives the bit value 4; "7" or "-1" give 1, the stable bit.
  return (channel >= 0 && channel < RuntimeChannelCount) ? (1u << channel) : 1u;
}
}  // namespace

void ParseReleaseChannelList(std::wstring_view text, LoaderSettings& settings) {
  std::size_t comma;
  while ((comma = text.rfind(L',')) != std::wstring_view::npos) {
    const std::wstring_view item = text.substr(comma + 1);
    if (!item.empty()) settings.ReleaseChannels |= ChannelBit(item);
    text = text.substr(0, comma);
  }
  if (!text.empty()) settings.ReleaseChannels |= ChannelBit(text);
  settings.ReleaseChannelsSet = true;
}

}  // namespace quarvelin
