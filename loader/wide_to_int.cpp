/*
 * Parses a decimal integer from a wide string the way _wtoi does: it skips blanks, takes an
 * optional sign, reads digits and clamps to the int range.
 */
#include "loader/wide_to_int.h"

#include <climits>
#include <cstdint>

namespace quarvelin {

namespace {
bool IsBlank(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }
}  // namespace

WideNumber ReadWideNumber(std::wstring_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
    negative = text[i] == L'-';
    ++i;
  }
  const std::size_t digitsStart = i;
  // Accumulate the magnitude, held at the limit once past it; the digits
  // beyond are still consumed.
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT_MIN) : INT_MAX;
  std::int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    // Multiplying only while below the limit keeps magnitude under 2^31 × 10 + 9, so the int64
    // never overflows; "-99999999999" ends at 2147483648 and gives INT_MIN.
    if (magnitude < limit) magnitude = magnitude * 10 + (text[i] - L'0');
    if (magnitude > limit) magnitude = limit;
  }
  // A sign with no digits, as in "+x", also reports zero consumed, not the characters skipped
  // before it.
  if (i == digitsStart) return {};
  return {static_cast<int>(negative ? -magnitude : magnitude), i};
}

int WideToInt(std::wstring_view text) { return ReadWideNumber(text).Value; }

}  // namespace quarvelin
