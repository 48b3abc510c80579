/*
 * Rewrites a URI so that the scheme and the host and port are in lower case, and gives an http or
 * https URI with no path the root path. Anything without a valid scheme is returned unchanged.
 */
#include "standin/uri_canonical.h"

namespace quarvelin::standin {

namespace {

std::wstring Lower(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& c : out) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return out;
}

}  // namespace

std::wstring CanonicalUri(std::wstring_view uri) {
  const std::size_t colon = uri.find(L':');
  // No colon, or an empty scheme, leaves the text as it is.
  if (colon == std::wstring_view::npos || colon == 0) return std::wstring(uri);
  const std::wstring scheme = Lower(uri.substr(0, colon));
  // A scheme with characters outside this set is not treated as one.
  if (scheme.find_first_not_of(L"abcdefghijklmnopqrstuvwxyz0123456789+-.") != std::wstring::npos) {
    return std::wstring(uri);
  }
  std::wstring_view rest = uri.substr(colon + 1);
  // Without "//" only the scheme is lowered: "About:Blank" becomes "about:Blank".
  if (rest.substr(0, 2) != L"//") return scheme + L":" + std::wstring(rest);
  rest.remove_prefix(2);
  const std::size_t authorityEnd = rest.find_first_of(L"/?#");
  const std::wstring_view authority = rest.substr(0, authorityEnd);
  const std::wstring_view tail = authorityEnd == std::wstring_view::npos ? std::wstring_view() : rest.substr(authorityEnd);
  // User information keeps its case; the host and port do not have one that matters.
  const std::size_t at = authority.rfind(L'@');
  std::wstring canonicalAuthority = at == std::wstring_view::npos
                                         ? Lower(authority)
                                         : std::wstring(authority.substr(0, at + 1)) + Lower(authority.substr(at + 1));
  const bool hierarchicalWeb = scheme == L"http" || scheme == L"https";
  const bool needsRoot = hierarchicalWeb && (tail.empty() || tail.front() != L'/');
  return scheme + L"://" + canonicalAuthority + (needsRoot ? L"/" : L"") + std::wstring(tail);
}

}  // namespace quarvelin::standin
