// Where the shell looks for its update manifest, and the installer URL a
// manifest names, resolved against the manifest's own URL.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarvelin {

struct UpdateUrlChoice {
  std::wstring Url;      // empty: updates are off
  std::wstring Source;   // where the URL (or the "off") came from, for the doctor
  std::wstring Problem;  // non-empty when a policy named a URL that is refused (updates are then off)
};

// The administrator's policy overrides the build's URL: the machine's value
// first, then the user's. Present and empty turns updates off. A policy URL
// that is not https turns them off with the reason: never a silent fall-back
// to the build's URL, never plain http.
UpdateUrlChoice ChooseUpdateUrl(const std::optional<std::wstring>& machinePolicy,
                                const std::optional<std::wstring>& userPolicy, std::wstring_view builtIn);
// The same, with the policy values read from HKLM and HKCU and the build's
// UpdateUrl.
UpdateUrlChoice ChooseUpdateUrlByPolicy();

// RFC 3986 reference resolution (section 5.2) of `reference` against the
// absolute `base`: an absolute reference stands as it is (its dot segments
// removed), "//host/..." takes the base's scheme, "/path" its authority, and
// a relative path merges with the base's folder, "." and ".." removed.
// Nothing when the base is not absolute or the reference is malformed
// (spaces, control characters, backslashes).
std::optional<std::wstring> ResolveUrlReference(std::wstring_view base, std::wstring_view reference);

// The installer's URL from the manifest's field and the manifest's URL; only
// an https result is accepted (`problem` says why not).
std::optional<std::wstring> ResolveInstallerUrl(std::wstring_view manifestUrl, std::wstring_view installer,
                                                std::wstring* problem);

}  // namespace quarvelin
