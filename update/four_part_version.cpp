/*
 * Parses and formats four-part versions. One template parser serves both narrow and wide text, and
 * formatting builds the narrow form first, then widens it. The running version comes from parsing
 * the build's ProductVersion string.
 */
#include "update/four_part_version.h"

#include "version_info.h"

namespace quarvelin {

namespace {

template <typename Char>
std::optional<FourPartVersion> Parse(std::basic_string_view<Char> text) {
  FourPartVersion version;
  std::size_t part = 0;
  std::size_t at = 0;
  while (true) {
    const std::size_t start = at;
    std::uint32_t value = 0;
    while (at < text.size() && text[at] >= Char('0') && text[at] <= Char('9')) {
      value = value * 10 + static_cast<std::uint32_t>(text[at] - Char('0'));
      // Checked after each digit, so the value never passes 65535 and the uint32_t cannot
      // overflow; "65536" fails at its last digit.
      if (value > 65535) return std::nullopt;
      ++at;
    }
    const std::size_t digits = at - start;
    // Refuses an empty part, as in "1..2.3", and a leading zero, as in "01", while "0" alone
    // passes.
    if (digits == 0 || (digits > 1 && text[start] == Char('0'))) return std::nullopt;
    version.Parts[part++] = static_cast<std::uint16_t>(value);
    if (part == 4) break;
    if (at >= text.size() || text[at] != Char('.')) return std::nullopt;
    ++at;
  }
  if (at != text.size()) return std::nullopt;
  return version;
}

}  // namespace

std::optional<FourPartVersion> ParseFourPartVersion(std::string_view text) { return Parse(text); }
std::optional<FourPartVersion> ParseFourPartVersion(std::wstring_view text) { return Parse(text); }

std::string FormatFourPartVersion(const FourPartVersion& version) {
  std::string text;
  for (std::size_t i = 0; i < version.Parts.size(); ++i) {
    if (i > 0) text += '.';
    text += std::to_string(version.Parts[i]);
  }
  return text;
}

std::wstring FormatFourPartVersionWide(const FourPartVersion& version) {
  const std::string text = FormatFourPartVersion(version);
  // Copying char by char is enough because the formatted text holds only ASCII digits and dots.
  return std::wstring(text.begin(), text.end());
}

FourPartVersion RunningVersion() {
  // The build writes it as four plain numbers (cmake/Version.cmake checks them).
  return ParseFourPartVersion(ProductVersion).value_or(FourPartVersion{});
}

}  // namespace quarvelin
