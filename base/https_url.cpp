/*
 * Splits an https URL into host, port, path and origin. The scheme is matched without regard to
 * case, the fragment is dropped, and the authority up to the first '/' must be a plain host with
 * an optional port.
 */
#include "base/https_url.h"

#include <algorithm>

namespace quarvelin {

namespace {

bool IsAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool IsHostCharacter(wchar_t c) {
  return IsAsciiDigit(c) || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'.' || c == L'-';
}
wchar_t AsciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

}  // namespace

std::optional<HttpsUrl> ParseHttpsUrl(std::wstring_view url) {
  constexpr std::wstring_view Scheme = L"https://";
  if (url.size() < Scheme.size()) return std::nullopt;
  for (std::size_t i = 0; i < Scheme.size(); ++i) {
    if (AsciiLower(url[i]) != Scheme[i]) return std::nullopt;
  }
  url.remove_prefix(Scheme.size());
  // The fragment stays with the client; it is never part of a request.
  url = url.substr(0, url.find(L'#'));
  const std::size_t slash = url.find(L'/');
  const std::wstring_view authority = url.substr(0, slash);
  HttpsUrl parsed;
  parsed.Path = slash == std::wstring_view::npos ? L"/" : std::wstring(url.substr(slash));
  // '@' is looked for only in the authority, so one in the path is allowed.
  if (authority.find(L'@') != std::wstring_view::npos) return std::nullopt;
  const std::size_t colon = authority.find(L':');
  const std::wstring_view host = authority.substr(0, colon);
  // Only ASCII letters, digits, '.' and '-' are accepted, so bracketed addresses and non-ASCII
  // hosts are rejected.
  if (host.empty() || !std::all_of(host.begin(), host.end(), IsHostCharacter)) return std::nullopt;
  parsed.Host.reserve(host.size());
  for (const wchar_t c : host) parsed.Host += AsciiLower(c);
  parsed.Origin = L"https://" + parsed.Host;
  if (colon != std::wstring_view::npos) {
    const std::wstring_view port = authority.substr(colon + 1);
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), IsAsciiDigit)) return std::nullopt;
    const unsigned long number = std::stoul(std::wstring(port));
    if (number == 0 || number > 65535) return std::nullopt;
    parsed.Port = static_cast<std::uint16_t>(number);
    if (parsed.Port != 443) parsed.Origin += L":" + std::to_wstring(number);
  }
  return parsed;
}

}  // namespace quarvelin
