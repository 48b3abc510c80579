#include "pages/base64.h"

#include <cstdint>

namespace quarvelin {

namespace {
constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string encoded;
  encoded.reserve((bytes.size() + 2) / 3 * 4);
  // Bits wait in the accumulator until six are ready; only the low 12 bits can
  // still reach the output, so the accumulator is kept masked.
  std::uint32_t accumulator = 0;
  int pendingBits = -6;
  for (const char byte : bytes) {
    accumulator = ((accumulator << 8) | static_cast<unsigned char>(byte)) & 0xFFFFu;
    pendingBits += 8;
    while (pendingBits >= 0) {
      encoded.push_back(Alphabet[(accumulator >> pendingBits) & 63u]);
      pendingBits -= 6;
    }
  }
  if (pendingBits > -6) encoded.push_back(Alphabet[((accumulator << 8) >> (pendingBits + 8)) & 63u]);
  while (encoded.size() % 4 != 0) encoded.push_back('=');
  return encoded;
}

}  // namespace quarvelin
