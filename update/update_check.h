// One update check, the same for the shell (on a worker thread after the
// game's page has loaded) and for `quarvelin-doctor update`: fetch the
// manifest, check it in a fixed order (the first failure refuses, with one
// reason), download and verify the installer, stage it. It never installs.
//
// Checks, in order: the manifest is at most 64 KiB; its signature verifies
// under one carried key; it is a well-formed object with every field; it has
// not expired; its version is above the running one; the install is inside
// the rollout; the installer URL is https; the download is exactly `size`
// bytes with the manifest's SHA-256.
//
// Callable from any thread: it uses nothing but its input (no GUI, no
// globals), and never throws.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/https_url.h"
#include "update/four_part_version.h"
#include "update/manifest_signature.h"

namespace quarvelin {

enum class UpdateDecision {
  UpToDate,        // the manifest's version is not above the running one
  Off,             // no URL: updates are off
  OutsideRollout,  // a newer version exists, not yet for this install
  Staged,          // a verified installer waits in the staging folder
  Refused,         // something failed or was refused; Reason says what
};
std::wstring_view UpdateDecisionName(UpdateDecision decision);

struct UpdateCheckInput {
  std::wstring ManifestUrl;                  // https; empty: Off
  std::span<const UpdatePublicKey> Keys;     // usually CarriedUpdateKeys()
  FourPartVersion Running;
  std::wstring StagingFolder;                // usually UpdatesFolderPath()
  unsigned Bucket = 0;                       // 0..99, usually ReadOrDrawUpdateBucket()
  std::int64_t NowUnixSeconds = 0;
  // The extra headers of each request, asked once per request and again for
  // each URL a redirect leads to (so a signature is fresh, and headers for one
  // origin go to no other); may be empty.
  std::function<HttpHeaders(const HttpsUrl&)> Headers;
  // Each verdict as it is reached ("signature: verifies under carried key 1
  // of 2"); may be empty.
  std::function<void(std::wstring_view)> Verdict;
};

struct UpdateCheckReport {
  UpdateDecision Decision = UpdateDecision::Refused;
  std::wstring Reason;                           // one short English text
  std::optional<FourPartVersion> ManifestVersion;  // once a manifest was read and its signature verified
  std::wstring InstallerPath;                    // when Staged
};

UpdateCheckReport CheckForUpdate(const UpdateCheckInput& input) noexcept;

// The Unix second now, from the system clock.
std::int64_t UnixSecondsNow() noexcept;

}  // namespace quarvelin
