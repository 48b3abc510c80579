/*
 * Runs one update check as a fixed series of steps and sums it up in a single UpdateCheckReport.
 * CheckForUpdate builds a Check around the caller's input, held by reference, so the input must
 * outlive it. Run fetches the manifest and its signature, verifies, parses and judges the
 * manifest, then calls Download, which either keeps an already staged installer or downloads,
 * checks and stages a new one. Each failing step goes through Refuse, which reports a verdict line
 * and ends with Refused; each passed step reports an "ok" line. report_ collects the manifest
 * version and installer path as steps pass, and Finish returns a copy with the decision and reason
 * set.
 */
#include "update/update_check.h"

#include <windows.h>
#include <winhttp.h>

#include <cwchar>

#include "base/utf_conversion.h"
#include "config/app_constants.h"
#include "update/https_get.h"
#include "update/rollout_bucket.h"
#include "update/update_manifest.h"
#include "update/update_staging.h"
#include "update/update_url.h"

namespace quarvelin {

namespace {

// The signature file's text is 88 characters; anything near this is not one.
constexpr std::size_t MaxSignatureBytes = 4096;

std::wstring Widen(std::string_view ascii) { return Utf8ToWide(ascii); }

// Converts Unix seconds to FILETIME's 100-nanosecond ticks by adding the tick count at the Unix
// epoch, then prints the result as UTC; for example, 86400 gives "1970-01-02 00:00:00 UTC".
// Outside the accepted range, or when Windows cannot convert, the plain number of seconds is
// printed instead.
std::wstring FormatUtc(std::int64_t unixSeconds) {
  constexpr std::int64_t TicksPerSecond = 10'000'000;
  constexpr std::int64_t UnixEpochTicks = 116'444'736'000'000'000;
  // Checked before the arithmetic: a manifest may name any second up to
  // 2^53, whose ticks do not fit in 64 bits.
  if (unixSeconds < 0 || unixSeconds > 253'402'300'799) return std::to_wstring(unixSeconds);
  const std::int64_t ticks = unixSeconds * TicksPerSecond + UnixEpochTicks;
  // FILETIME takes the 64-bit tick count as its low and high 32-bit halves.
  FILETIME time{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME utc{};
  if (!FileTimeToSystemTime(&time, &utc)) return std::to_wstring(unixSeconds);
  // 40 wide characters hold the formatted text with room to spare, and swprintf writes no more
  // than the given count.
  wchar_t text[40];
  swprintf(text, 40, L"%04u-%02u-%02u %02u:%02u:%02u UTC", utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute,
           utc.wSecond);
  return text;
}

// The signature's URL: the manifest's with ".sig" after its path.
std::wstring SignatureUrl(const std::wstring& manifestUrl) {
  const std::size_t query = manifestUrl.find_first_of(L"?#");
  if (query == std::wstring::npos) return manifestUrl + L".sig";
  return manifestUrl.substr(0, query) + L".sig" + manifestUrl.substr(query);
}

class Check {
 public:
  explicit Check(const UpdateCheckInput& input) : in_(input) {}

  UpdateCheckReport Run();

 private:
  // When no Verdict callback is given, the line is simply dropped.
  void Say(const std::wstring& line) const {
    if (in_.Verdict) in_.Verdict(line);
  }
  UpdateCheckReport Finish(UpdateDecision decision, std::wstring reason) {
    report_.Decision = decision;
    report_.Reason = std::move(reason);
    return report_;
  }
  // `what` names the step only in the verdict line; the report's Reason carries the reason alone.
  UpdateCheckReport Refuse(const std::wstring& what, std::wstring reason) {
    Say(what + L": " + reason + L": refused");
    return Finish(UpdateDecision::Refused, std::move(reason));
  }
  UpdateCheckReport Download(const UpdateManifest& manifest, const std::wstring& installerUrl,
                             const std::string& manifestBytes, const std::string& signature);

  const UpdateCheckInput& in_;
  UpdateCheckReport report_;
};

UpdateCheckReport Check::Run() {
  // An empty URL means updates are off; nothing is fetched, and the staging folder is left
  // untouched.
  if (in_.ManifestUrl.empty()) return Finish(UpdateDecision::Off, L"updates are off");
  const std::optional<HttpsUrl> manifestUrl = ParseHttpsUrl(in_.ManifestUrl);
  if (!manifestUrl) return Refuse(L"URL", L"the update URL " + in_.ManifestUrl + L" is not https");
  if (in_.StagingFolder.empty()) return Refuse(L"staging", L"there is no staging folder (LOCALAPPDATA is not set, or not an absolute path)");
  // This runs at the start of every check that gets this far, whatever the check decides later.
  RemovePartialDownloads(in_.StagingFolder);

  // 1. At most 64 KiB: one byte more is read to tell.
  const HttpsGetResult fetched = HttpsGetCapped(*manifestUrl, in_.Headers, MaxUpdateManifestBytes);
  // Any status other than 200 is refused, and so is a transport error even when the status is 200.
  if (fetched.Status != HTTP_STATUS_OK || fetched.Error != 0) {
    return Refuse(L"manifest", L"the manifest could not be fetched: " + DescribeHttpsFailure(fetched.Status, fetched.Error));
  }
  if (fetched.OverCap) {
    return Refuse(L"size", L"the manifest is over " + std::to_wstring(MaxUpdateManifestBytes) + L" bytes");
  }
  Say(L"size: " + std::to_wstring(fetched.Body.size()) + L" bytes, at most " + std::to_wstring(MaxUpdateManifestBytes) +
      L": ok");

  // 2. The signature, under one of the carried keys.
  const std::wstring signatureUrlText = SignatureUrl(in_.ManifestUrl);
  // The signature URL is built from the configured manifest URL text, and it must parse as https
  // too.
  const std::optional<HttpsUrl> signatureUrl = ParseHttpsUrl(signatureUrlText);
  if (!signatureUrl) return Refuse(L"signature", L"the signature URL " + signatureUrlText + L" is not https");
  const HttpsGetResult signature = HttpsGetCapped(*signatureUrl, in_.Headers, MaxSignatureBytes);
  if (signature.Status != HTTP_STATUS_OK || signature.Error != 0) {
    return Refuse(L"signature",
                  L"the signature could not be fetched: " + DescribeHttpsFailure(signature.Status, signature.Error));
  }
  if (signature.OverCap) return Refuse(L"signature", L"the signature file is over " + std::to_wstring(MaxSignatureBytes) + L" bytes");
  // The signature is checked against the exact bytes fetched, before any parsing, so the parser
  // only ever sees signed text. KeyIndex counts from zero, and the verdict line shows it plus one.
  const SignatureCheck verified = VerifyManifestSignature(fetched.Body, signature.Body, in_.Keys);
  if (verified.Verdict != SignatureVerdict::Verified) return Refuse(L"signature", Widen(verified.Problem));
  Say(L"signature: verifies under carried key " + std::to_wstring(verified.KeyIndex + 1) + L" of " +
      std::to_wstring(in_.Keys.size()) + L": ok");

  // 3. Well-formed, every field there.
  const ManifestParse parsed = ParseUpdateManifest(fetched.Body);
  if (!parsed.Manifest) return Refuse(L"fields", Widen(parsed.Problem));
  const UpdateManifest& manifest = *parsed.Manifest;
  // ManifestVersion is recorded only after the signature has verified and the fields have parsed,
  // so a refusal at an earlier step leaves it empty.
  report_.ManifestVersion = manifest.Version;
  Say(L"fields: well-formed: version " + FormatFourPartVersionWide(manifest.Version) + L", " +
      std::to_wstring(manifest.Size) + L" bytes, rollout " + std::to_wstring(manifest.Rollout) + L"%: ok");

  // 4. Not expired: an old signed manifest must not hold players back forever.
  if (manifest.Expires <= in_.NowUnixSeconds) {
    return Refuse(L"expiry", L"the manifest expired at " + FormatUtc(manifest.Expires));
  }
  Say(L"expiry: valid until " + FormatUtc(manifest.Expires) + L": ok");

  // 5. Newer than what runs: never a downgrade, never the same again.
  if (!(manifest.Version > in_.Running)) {
    Say(L"version: " + FormatFourPartVersionWide(manifest.Version) + L" is not above the running " +
        FormatFourPartVersionWide(in_.Running) + L": up to date");
    // A staged update this version already passes is of no use any more;
    // one handed to the installer is for the next start to settle.
    if (!HandedOffNoteExists(in_.StagingFolder) &&
        !FindVerifiedStagedUpdate(in_.StagingFolder, in_.Keys, in_.Running)) {
      // The staged update is removed only when there is no hand-off note and
      // FindVerifiedStagedUpdate finds nothing for the running version.
      RemoveStagedUpdate(in_.StagingFolder);
    }
    return Finish(UpdateDecision::UpToDate, L"the running version " + FormatFourPartVersionWide(in_.Running) +
                                                L" is up to date (the manifest's is " +
                                                FormatFourPartVersionWide(manifest.Version) + L")");
  }
  Say(L"version: " + FormatFourPartVersionWide(manifest.Version) + L" is above the running " +
      FormatFourPartVersionWide(in_.Running) + L": ok");

  // 6. Inside the rollout.
  if (!InsideRollout(in_.Bucket, manifest.Rollout)) {
    // Being outside the rollout is not a refusal: the decision is OutsideRollout, and nothing is
    // downloaded or removed.
    Say(L"rollout: this install's bucket " + std::to_wstring(in_.Bucket) + L" is not below " +
        std::to_wstring(manifest.Rollout) + L": not yet");
    return Finish(UpdateDecision::OutsideRollout, L"this install (bucket " + std::to_wstring(in_.Bucket) +
                                                      L") is outside the rollout of " +
                                                      std::to_wstring(manifest.Rollout) + L"%");
  }
  Say(L"rollout: this install's bucket " + std::to_wstring(in_.Bucket) + L" is below " +
      std::to_wstring(manifest.Rollout) + L": ok");

  // 7. The installer's URL is https.
  std::wstring problem;
  const std::optional<std::wstring> installerUrl =
      ResolveInstallerUrl(in_.ManifestUrl, Widen(manifest.Installer), &problem);
  // ResolveInstallerUrl fills problem when it returns nothing, and that text becomes the refusal
  // reason.
  if (!installerUrl) return Refuse(L"installer", problem);
  Say(L"installer: " + *installerUrl + L": ok");

  // 8. The download, exactly `size` bytes with the manifest's SHA-256.
  return Download(manifest, *installerUrl, fetched.Body, signature.Body);
}

UpdateCheckReport Check::Download(const UpdateManifest& manifest, const std::wstring& installerUrl,
                                  const std::string& manifestBytes, const std::string& signature) {
  const std::wstring& folder = in_.StagingFolder;
  const std::wstring name = StagedInstallerName(manifest.Version);
  const std::wstring target = folder + L"\\" + name;
  const std::optional<StagedUpdate> staged = FindVerifiedStagedUpdate(folder, in_.Keys, in_.Running);
  // The staged installer is reused only when the verified staged update has this manifest's
  // version and the file at the target path built from that version matches the manifest's size
  // and SHA-256. The report then names the staged update's own InstallerPath.
  if (staged && staged->Version == manifest.Version && InstallerMatches(target, manifest.Size, manifest.Sha256)) {
    Say(L"download: this installer is already staged and verified: ok");
    report_.InstallerPath = staged->InstallerPath;
    return Finish(UpdateDecision::Staged, L"version " + FormatFourPartVersionWide(manifest.Version) +
                                              L" is staged: " + staged->InstallerPath);
  }
  // An older manifest, still signed and current, must not swap a newer
  // staged update out: whoever answers for the URL could otherwise hand an
  // install back the version that a newer one was made to fix.
  if (staged && staged->Version > manifest.Version) {
    Say(L"download: the newer " + FormatFourPartVersionWide(staged->Version) +
        L" is already staged and verified; it stays: ok");
    report_.InstallerPath = staged->InstallerPath;
    return Finish(UpdateDecision::Staged, L"version " + FormatFourPartVersionWide(staged->Version) +
                                              L" stays staged (the manifest names the older " +
                                              FormatFourPartVersionWide(manifest.Version) + L"): " +
                                              staged->InstallerPath);
  }
  // The folder tree is created only once a download is actually needed.
  if (!CreateFolderTree(folder)) return Refuse(L"download", L"the staging folder " + folder + L" cannot be made");

  const std::wstring partial = target + PartialDownloadSuffix;
  const HttpsUrl from = *ParseHttpsUrl(installerUrl);  // checked https before
  // The installer is fetched into the target name plus PartialDownloadSuffix, with the manifest's
  // size passed along. CheckDownload returns empty text when the result satisfies the manifest,
  // and otherwise the reason for refusing it.
  const HttpsDownloadResult download = HttpsDownloadToFile(from, in_.Headers, manifest.Size, partial);
  const std::wstring failure = CheckDownload(download, manifest, partial);
  if (!failure.empty()) return Refuse(L"download", failure);
  Say(L"download: " + std::to_wstring(download.Bytes) + L" bytes, SHA-256 matches: ok");
  // StageDownload also receives the signed manifest bytes and the signature. Empty text means the
  // installer is staged, and the report's path is then the target; any other text becomes the
  // refusal reason.
  const std::wstring unstaged = StageDownload(folder, manifest.Version, partial, manifestBytes, signature);
  if (!unstaged.empty()) return Refuse(L"staging", unstaged);
  report_.InstallerPath = target;
  Say(L"staged: " + target);
  return Finish(UpdateDecision::Staged,
                L"version " + FormatFourPartVersionWide(manifest.Version) + L" is staged: " + target);
}

}  // namespace

// The final return covers values outside the named enumerators, such as one cast from an integer.
std::wstring_view UpdateDecisionName(UpdateDecision decision) {
  switch (decision) {
    case UpdateDecision::UpToDate: return L"up to date";
    case UpdateDecision::Off: return L"updates off";
    case UpdateDecision::OutsideRollout: return L"outside the rollout";
    case UpdateDecision::Staged: return L"update staged";
    case UpdateDecision::Refused: return L"refused";
  }
  return L"refused";
}

// Any exception from the check, such as a failed allocation, becomes a report with the default
// Refused decision and a fixed reason, so the function never throws.
UpdateCheckReport CheckForUpdate(const UpdateCheckInput& input) noexcept {
  try {
    return Check(input).Run();
  } catch (...) {
    UpdateCheckReport report;
    report.Reason = L"the update check failed: out of memory";
    return report;
  }
}

// Joins the two 32-bit halves into one 100-nanosecond tick count, subtracts the count at the Unix
// epoch, and divides down to whole seconds, dropping any fraction.
std::int64_t UnixSecondsNow() noexcept {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const std::int64_t ticks = (static_cast<std::int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return (ticks - 116'444'736'000'000'000) / 10'000'000;
}

}  // namespace quarvelin
