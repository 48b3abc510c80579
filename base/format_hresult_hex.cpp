/*
 * Writes a result code as eight upper-case hex digits, most significant byte first, and adds a
 * "0x" prefix for the wide and narrow forms.
 */
#include "base/format_hresult_hex.h"

#include <cstdint>

namespace quarvelin {

std::wstring FormatHresultHex(HRESULT value) {
  constexpr wchar_t Digits[] = L"0123456789ABCDEF";
  const auto bits = static_cast<std::uint32_t>(value);
  std::wstring text(8, L'0');
  for (int byteIndex = 0; byteIndex < 4; ++byteIndex) {
    // byteIndex 0 takes bits 31 to 24: for 0x80070002, byte 0 is 0x80, giving '8' and '0', and
    // byte 3 is 0x02, giving '0' and '2'.
    const std::uint32_t byte = (bits >> (24 - 8 * byteIndex)) & 0xFFu;
    text[2 * byteIndex] = Digits[byte >> 4];
    text[2 * byteIndex + 1] = Digits[byte & 0x0Fu];
  }
  return text;
}

std::wstring HresultText(HRESULT value) { return L"0x" + FormatHresultHex(value); }

std::string FormatHresult(HRESULT value) {
  const std::wstring digits = FormatHresultHex(value);
  return "0x" + std::string(digits.begin(), digits.end());  // ASCII digits only
}

}  // namespace quarvelin
