/*
 * Picks the manifest URL from registry policy or from the build, and resolves the installer
 * reference a manifest holds against that URL. SplitUrl cuts a reference into scheme, authority,
 * path and query as views into the caller's text. RemoveDotSegments normalizes paths, and
 * ResolveUrlReference combines the parts by the RFC 3986 cases, with Compose joining them again.
 * Every URL must first pass HasForbiddenCharacter, and ParseHttpsUrl decides whether a policy URL
 * or a resolved URL is https.
 */
#include "update/update_url.h"

#include <windows.h>

#include <vector>

#include "base/https_url.h"
#include "config/app_constants.h"

namespace quarvelin {

namespace {

// Each view points into the text given to SplitUrl and lives only as long as it; the flags tell an
// empty authority or query apart from none.
struct UrlParts {
  std::wstring_view Scheme;  // without ':'
  bool HasAuthority = false;
  std::wstring_view Authority;
  std::wstring_view Path;
  bool HasQuery = false;
  std::wstring_view Query;  // without '?'
};

bool IsSchemeStart(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool IsSchemeCharacter(wchar_t c) {
  return IsSchemeStart(c) || (c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == L'.';
}

// RFC 3986 appendix B, for a reference already checked for odd characters.
UrlParts SplitUrl(std::wstring_view url) {
  UrlParts parts;
  // The fragment is dropped and never reaches the result.
  url = url.substr(0, url.find(L'#'));
  const std::size_t colon = url.find_first_of(L":/?");
  // A scheme is taken only when ':' comes before any '/' or '?', so in "a/b:c" there is no scheme
  // and the whole text is a path.
  if (colon != std::wstring_view::npos && colon > 0 && url[colon] == L':' && IsSchemeStart(url[0])) {
    bool scheme = true;
    for (std::size_t i = 0; i < colon; ++i) scheme = scheme && IsSchemeCharacter(url[i]);
    if (scheme) {
      parts.Scheme = url.substr(0, colon);
      url.remove_prefix(colon + 1);
    }
  }
  if (url.substr(0, 2) == L"//") {
    url.remove_prefix(2);
    const std::size_t end = url.find_first_of(L"/?");
    parts.HasAuthority = true;
    parts.Authority = url.substr(0, end);
    url.remove_prefix(end == std::wstring_view::npos ? url.size() : end);
  }
  const std::size_t question = url.find(L'?');
  parts.Path = url.substr(0, question);
  if (question != std::wstring_view::npos) {
    parts.HasQuery = true;
    parts.Query = url.substr(question + 1);
  }
  return parts;
}

// RFC 3986 section 5.2.4.
std::wstring RemoveDotSegments(std::wstring_view input) {
  std::vector<std::wstring_view> output;
  bool trailingSlash = false;
  // A leading '/' is kept apart, so the split below yields only the segments.
  const bool absolute = !input.empty() && input.front() == L'/';
  std::size_t at = absolute ? 1 : 0;
  // For example, "/a/b/../c/./" gives "/a/c/": ".." pops "b", and the empty last segment keeps the
  // trailing slash.
  while (at <= input.size()) {
    const std::size_t slash = input.find(L'/', at);
    const std::wstring_view segment = input.substr(at, slash == std::wstring_view::npos ? std::wstring_view::npos : slash - at);
    const bool last = slash == std::wstring_view::npos;
    if (segment == L".") {
      trailingSlash = last;
    } else if (segment == L"..") {
      // A ".." at the root pops nothing, so "/../x" gives "/x".
      if (!output.empty()) output.pop_back();
      trailingSlash = last;
    } else {
      output.push_back(segment);
      trailingSlash = false;
    }
    if (last) break;
    at = slash + 1;
  }
  std::wstring path = absolute ? L"/" : L"";
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (i > 0) path += L'/';
    path += output[i];
  }
  // A path ending in "." or ".." keeps a trailing slash: "/a/b/.." gives "/a/".
  if (trailingSlash && !path.empty() && path.back() != L'/') path += L'/';
  return path;
}

// Characters no URL in a manifest or policy may hold unencoded.
bool HasForbiddenCharacter(std::wstring_view text) {
  for (const wchar_t c : text) {
    // Refuses controls, space, DEL and everything above ASCII, along with backslash, quote and
    // angle brackets, so only percent-encoded text gets through.
    if (c <= 0x20 || c >= 0x7F || c == L'\\' || c == L'"' || c == L'<' || c == L'>') return true;
  }
  return false;
}

std::wstring Compose(std::wstring_view scheme, std::wstring_view authority, std::wstring_view path, bool hasQuery,
                     std::wstring_view query) {
  std::wstring url(scheme);
  // "://" is always written, so Compose is only used when there is an authority.
  url += L"://";
  url += authority;
  url += path;
  if (hasQuery) {
    url += L'?';
    url += query;
  }
  return url;
}

std::optional<std::wstring> ReadPolicyText(HKEY root) {
  DWORD type = 0;
  DWORD size = 0;
  // The first call only learns the type and the byte size; any failure is taken to mean that no
  // policy is set.
  if (RegGetValueW(root, UpdatePolicyKey, UpdatePolicyValue, RRF_RT_ANY, &type, nullptr, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // A non-string value still counts as present. Its placeholder text holds spaces, so
  // ChooseUpdateUrl refuses it and updates are off rather than falling back to the build's URL.
  if (type != REG_SZ && type != REG_EXPAND_SZ) return L"(a value that is not a string)";
  // One spare character leaves room for a terminator. RRF_NOEXPAND keeps a REG_EXPAND_SZ value as
  // written.
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (RegGetValueW(root, UpdatePolicyKey, UpdatePolicyValue, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                   nullptr, text.data(), &size) != ERROR_SUCCESS) {
    return L"(a value that cannot be read)";
  }
  text.resize(size / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

// Used only to word the source and problem messages.
constexpr std::wstring_view PolicyPlace = L"\\Software\\Policies\\Tavrilo\\Quarvelin\\UpdateUrl";

}  // namespace

UpdateUrlChoice ChooseUpdateUrl(const std::optional<std::wstring>& machinePolicy,
                                const std::optional<std::wstring>& userPolicy, std::wstring_view builtIn) {
  UpdateUrlChoice choice;
  // Each branch fills the choice and returns a copy, so a present machine value, even an empty or
  // refused one, decides alone and the user's is never read.
  const auto fromPolicy = [&choice](const std::wstring& value, std::wstring_view root) {
    const std::wstring place = std::wstring(root) + std::wstring(PolicyPlace);
    if (value.empty()) {
      choice.Source = L"the administrator's policy " + place + L", which is empty: updates are off";
    } else if (HasForbiddenCharacter(value) || !ParseHttpsUrl(value)) {
      choice.Source = L"the administrator's policy " + place;
      choice.Problem = L"the policy's URL \"" + value + L"\" is not an https URL: updates are off";
    } else {
      choice.Url = value;
      choice.Source = L"the administrator's policy " + place;
    }
    return choice;
  };
  if (machinePolicy) return fromPolicy(*machinePolicy, L"HKLM");
  if (userPolicy) return fromPolicy(*userPolicy, L"HKCU");
  // Unlike a policy URL, the build's URL is not checked for https here.
  if (builtIn.empty()) {
    choice.Source = L"this build, which has no update URL (QUARVELIN_UPDATE_URL is empty): updates are off";
  } else {
    choice.Url = builtIn;
    choice.Source = L"built into this program (QUARVELIN_UPDATE_URL)";
  }
  return choice;
}

UpdateUrlChoice ChooseUpdateUrlByPolicy() {
  // Both registry values are read before the choice, even when the machine's alone decides it.
  return ChooseUpdateUrl(ReadPolicyText(HKEY_LOCAL_MACHINE), ReadPolicyText(HKEY_CURRENT_USER), UpdateUrl);
}

std::optional<std::wstring> ResolveUrlReference(std::wstring_view base, std::wstring_view reference) {
  if (HasForbiddenCharacter(base) || HasForbiddenCharacter(reference)) return std::nullopt;
  const UrlParts b = SplitUrl(base);
  // The base needs both a scheme and an authority; "https:x" or a bare path is refused.
  if (b.Scheme.empty() || !b.HasAuthority) return std::nullopt;
  const UrlParts r = SplitUrl(reference);
  if (!r.Scheme.empty()) {
    // Absolute: it stands as written, its dot segments removed.
    std::wstring url(r.Scheme);
    // A reference without "//" keeps the single-colon form; ResolveInstallerUrl later refuses any
    // result that is not https.
    url += r.HasAuthority ? L"://" : L":";
    url += r.Authority;
    url += RemoveDotSegments(r.Path);
    if (r.HasQuery) url += L"?" + std::wstring(r.Query);
    return url;
  }
  if (r.HasAuthority) return Compose(b.Scheme, r.Authority, RemoveDotSegments(r.Path), r.HasQuery, r.Query);
  // An empty reference path keeps the base's path, and its query unless the reference brings one:
  // "?v=2" against ".../m.json?x" gives ".../m.json?v=2".
  if (r.Path.empty()) return Compose(b.Scheme, b.Authority, b.Path, r.HasQuery || b.HasQuery, r.HasQuery ? r.Query : b.Query);
  if (r.Path.front() == L'/') return Compose(b.Scheme, b.Authority, RemoveDotSegments(r.Path), r.HasQuery, r.Query);
  // Merge (section 5.2.3): the base's path up to its last '/', then the reference.
  std::wstring merged;
  if (b.Path.empty()) {
    merged = L"/";
  } else {
    // For example, base path "/a/b/m.json" with reference "../x.exe" merges to "/a/b/../x.exe" and
    // resolves to "/a/x.exe".
    merged = std::wstring(b.Path.substr(0, b.Path.rfind(L'/') + 1));
  }
  merged += r.Path;
  return Compose(b.Scheme, b.Authority, RemoveDotSegments(merged), r.HasQuery, r.Query);
}

std::optional<std::wstring> ResolveInstallerUrl(std::wstring_view manifestUrl, std::wstring_view installer,
                                                std::wstring* problem) {
  const std::optional<std::wstring> resolved = ResolveUrlReference(manifestUrl, installer);
  // A reference that cannot be resolved and one that resolves to something other than https get
  // different problems; problem may be null when the reason is not wanted.
  if (!resolved) {
    if (problem) *problem = L"the installer URL \"" + std::wstring(installer) + L"\" is malformed";
    return std::nullopt;
  }
  if (!ParseHttpsUrl(*resolved)) {
    if (problem) *problem = L"the installer URL " + *resolved + L" is not https";
    return std::nullopt;
  }
  return resolved;
}

}  // namespace quarvelin
