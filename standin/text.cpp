/*
 * Formats GUIDs as text and parses result codes from scenario text; the parser refuses anything
 * malformed or out of range rather than reading a prefix or clamping.
 */
#include "standin/text.h"

#include <cstdio>

namespace quarvelin::standin {

std::string FormatGuid(const GUID& id) {
  // 36 characters plus the terminator fit, with room to spare.
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                static_cast<unsigned long>(id.Data1), id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2],
                id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
  return buffer;
}

std::optional<HRESULT> ParseHresult(std::string_view text) {
  bool hex = false;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    hex = true;
  }
  // Eight hex digits, or eleven decimal characters so that "-2147483648" fits.
  if (text.empty() || text.size() > (hex ? 8u : 11u)) return std::nullopt;
  unsigned long long value = 0;
  bool negative = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else if (!hex && c == '-' && i == 0 && text.size() > 1) {
      negative = true;
      continue;
    } else {
      return std::nullopt;
    }
    value = value * (hex ? 16u : 10u) + digit;
  }
  if (value > 0xFFFFFFFFull) return std::nullopt;
  // A negative value wraps into 32 bits: "-2147467259" gives 0ull - 2147467259, whose low 32 bits
  // are 0x80004005.
  const auto bits = static_cast<ULONG>(negative ? (0ull - value) : value);
  return static_cast<HRESULT>(bits);
}

}  // namespace quarvelin::standin
