// An https URL split the way WinHTTP takes it, and the extra request headers
// a caller hands to a request. Shared by the crash uploads and the updater,
// which both talk only https.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarvelin {

struct HttpsUrl {
  std::wstring Host;
  std::uint16_t Port = 443;
  std::wstring Path;    // from the first '/' (query included, fragment left out), "/" when none
  std::wstring Origin;  // "https://host[:port]", the host lower-cased, as a browser writes it
};
// An https URL split for WinHTTP, or nothing for any other scheme or a
// malformed one (user information, an empty host, a bad port).
std::optional<HttpsUrl> ParseHttpsUrl(std::wstring_view url);

using HttpHeaders = std::vector<std::pair<std::wstring, std::wstring>>;

}  // namespace quarvelin
