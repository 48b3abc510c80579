#include "loader/runtime_version.h"

#include <cstdint>

#include "loader/wide_to_int.h"

namespace quarvelin {

std::optional<RuntimeVersion> ParseVersion(std::wstring_view text) {
  RuntimeVersion version{};
  for (std::size_t part = 0; part < version.size(); ++part) {
    // One wcstol step: the value, clamped to the long range, taken as an
    // unsigned 32-bit part.
    const WideNumber read = ReadWideNumber(text);
    if (read.Consumed == 0 && part == 0) return std::nullopt;
    version[part] = static_cast<std::uint32_t>(read.Value);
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
