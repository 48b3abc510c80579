#include "loader/runtime_version.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace quarvelin {

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

// One wcstol step on a bounded text: the value (clamped to the long range,
// as wcstol does, then taken as an unsigned 32-bit part) and how many
// characters were consumed (0 when no digits were found).
struct NumberRead {
  std::uint32_t Value = 0;
  std::size_t Consumed = 0;
};

NumberRead ReadLong(std::wstring_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
    negative = text[i] == L'-';
    ++i;
  }
  const std::size_t digitsStart = i;
  // long is 32 bits on Windows, so wcstol clamps to that range.
  constexpr std::int64_t Lowest = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t Highest = std::numeric_limits<std::int32_t>::max();
  const std::int64_t limit = negative ? -Lowest : Highest;
  std::int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    if (magnitude < limit) magnitude = std::min<std::int64_t>(magnitude * 10 + (text[i] - L'0'), limit);
  }
  if (i == digitsStart) return {};
  const std::int64_t value = negative ? -magnitude : magnitude;
  return {static_cast<std::uint32_t>(static_cast<std::int32_t>(value)), i};
}

}  // namespace

std::optional<RuntimeVersion> ParseVersion(std::wstring_view text) {
  RuntimeVersion version{};
  for (std::size_t part = 0; part < version.size(); ++part) {
    const NumberRead read = ReadLong(text);
    if (read.Consumed == 0 && part == 0) return std::nullopt;
    version[part] = read.Value;
    if (read.Consumed == 0 || read.Consumed >= text.size() || text[read.Consumed] != L'.') break;
    text = text.substr(read.Consumed + 1);
  }
  return version;
}

int CompareVersions(const RuntimeVersion& a, const RuntimeVersion& b) {
  for (std::size_t part = 0; part < a.size(); ++part) {
    if (a[part] != b[part]) return a[part] < b[part] ? -1 : 1;
  }
  return 0;
}

}  // namespace quarvelin
