/*
 * Builds the three signed headers from the current Unix time in whole seconds, and gives them only
 * to requests aimed at the game's origin.
 */
#include "app/signed_request_headers.h"

#include <cstdint>
#include <stdexcept>

#include "base/debug_line.h"
#include "config/app_constants.h"
#include "host/request_signer.h"

namespace quarvelin {

HttpHeaders SignedHeadersNow() {
  constexpr std::int64_t TicksPerSecond = 10'000'000;
  try {
    // Integer division drops the fraction: 15,000,000 ticks sign as second 1.
    const SignedHeaderValues values = MakeSignedHeaderValues(ReadUnixClockTicks() / TicksPerSecond);
    return {{ClientHeaderName, ClientTagWide}, {TimestampHeaderName, values.Timestamp},
            {SignatureHeaderName, values.Signature}};
  } catch (const std::runtime_error&) {
    // Any signing error yields no headers at all, never a partial set.
    WriteDebugLine(L"Quarvelin: a request of the shell's own goes unsigned: signing failed");
    return {};
  }
}

HttpHeaders SignedHeadersFor(const HttpsUrl& target) {
  // Only an exact match with HomeUrl's origin gets the signature.
  return target.Origin == HomeUrl ? SignedHeadersNow() : HttpHeaders{};
}

}  // namespace quarvelin
