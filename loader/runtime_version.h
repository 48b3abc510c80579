// Runtime versions: four unsigned 32-bit parts, major to revision.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quarvelin {

using RuntimeVersion = std::array<std::uint32_t, 4>;

// The oldest runtime the program can drive.
inline constexpr RuntimeVersion MinimumRuntimeVersion{86, 0, 616, 0};

// Up to four decimal parts separated by '.', each read like wcstol in base 10
// (leading blanks and a sign allowed; a part without digits is 0). Parsing
// stops at the first part not followed by '.'; the rest are 0. Fails only when
// the first part has no digits. "120.5beta" gives 120.5.0.0.
std::optional<RuntimeVersion> ParseVersion(std::wstring_view text);

// Negative, zero or positive as |a| is below, equal to or above |b|.
int CompareVersions(const RuntimeVersion& a, const RuntimeVersion& b);

}  // namespace quarvelin
