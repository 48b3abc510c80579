// The request signature: HMAC-SHA256 under SigningSecret of the client tag, a
// colon and the decimal Unix second, written as 64 lower-case hex characters.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quarvelin {

// The client tag the shell signs (its UTF-16 twin is the header value).
inline constexpr std::string_view ClientTag = "desktop-app";

// The clock counts 100-nanosecond ticks; FILETIME counts them from 1601.
inline constexpr std::int64_t TicksPerSecond = 10'000'000;
inline constexpr std::int64_t UnixEpochAsFileTimeTicks = 116'444'736'000'000'000;

// Whole seconds of a tick count since 1970, truncated toward zero: half a
// second before 1970 is second 0, one and a half seconds before is -1.
constexpr std::int64_t TimestampFromUnixTicks(std::int64_t unixTicks) noexcept { return unixTicks / TicksPerSecond; }

// Decimal form: no leading zeros, no plus sign, "-" for negative values.
std::string FormatTimestamp(std::int64_t timestamp);
std::wstring FormatTimestampWide(std::int64_t timestamp);

// The signed bytes: client tag, ":", decimal timestamp; nothing else.
std::string BuildSignedMessage(std::string_view clientTag, std::int64_t timestamp);

// Two lower-case hex characters per byte, high nibble first.
std::string ToHexLower(std::span<const unsigned char> bytes);

using Sha256Digest = std::array<unsigned char, 32>;

// HMAC-SHA256 of the message under SigningSecret, through CNG. Every CNG handle
// is released before it returns or throws. Throws std::runtime_error
// "<CNG function> failed" when a CNG call reports a failure.
Sha256Digest HmacWithSigningSecret(std::string_view message);

// The signature text for the tag and second: 64 lower-case hex characters.
// Throws std::runtime_error when CNG fails (see HmacWithSigningSecret).
std::string ComputeSignature(std::string_view clientTag, std::int64_t timestamp);

}  // namespace quarvelin
