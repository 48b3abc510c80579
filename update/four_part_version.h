// Versions as Windows writes them: four numbers, each 0..65535, compared
// number by number from the left ("1.10.0.0" is above "1.9.0.0").
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarvelin {

struct FourPartVersion {
  std::array<std::uint16_t, 4> Parts{};
  friend auto operator<=>(const FourPartVersion&, const FourPartVersion&) = default;
};

// "a.b.c.d": exactly four parts of decimal digits, no sign, no leading zero
// (so each version has one spelling), each at most 65535; nothing else.
std::optional<FourPartVersion> ParseFourPartVersion(std::string_view text);
std::optional<FourPartVersion> ParseFourPartVersion(std::wstring_view text);
std::string FormatFourPartVersion(const FourPartVersion& version);
std::wstring FormatFourPartVersionWide(const FourPartVersion& version);

// The version of this build (the one its version resource carries).
FourPartVersion RunningVersion();

}  // namespace quarvelin
