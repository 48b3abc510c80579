// quarvelin-doctor update [--folder PATH]: the shell's whole update check,
// download and verification included, run now and told line by line: the
// running version, the URL and where it came from, each verdict, the
// manifest's version and the decision. It stages a verified installer as the
// shell would, but never runs it.
#include <windows.h>

#include <cwchar>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/utf_conversion.h"
#include "config/app_constants.h"
#include "tools/doctor/doctor_commands.h"
#include "update/four_part_version.h"
#include "update/manifest_signature.h"
#include "update/rollout_bucket.h"
#include "update/update_check.h"
#include "update/update_staging.h"
#include "update/update_url.h"
#if QUARVELIN_DOCTOR_SIGNS
#include "host/request_signer.h"
#endif

namespace quarvelin::doctor {

namespace {

constexpr int ExitNothingToDo = 0;
constexpr int ExitStaged = 10;
constexpr int ExitRefused = 1;

// Text that came from a server, a manifest or a policy, made safe to show on
// a terminal: control characters (which could move the cursor, retitle the
// window or clear earlier lines) and the marks that reorder text are written
// as \uXXXX instead.
std::wstring Printable(std::wstring_view text) {
  std::wstring shown;
  shown.reserve(text.size());
  for (const wchar_t c : text) {
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    const bool reorders = (c >= 0x200E && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    if (!control && !reorders) {
      shown += c;
      continue;
    }
    wchar_t escaped[8];
    swprintf(escaped, 8, L"\\u%04x", static_cast<unsigned>(c));
    shown += escaped;
  }
  return shown;
}

void Line(std::wstring_view name, std::wstring_view value) {
  WriteOut(WideToUtf8(std::wstring(name) + L": " + Printable(value) + L"\n"));
}

// The headers of a request: signed, like the shell's, on the game's origin in
// a build that has the development secret; none otherwise.
HttpHeaders HeadersFor(const HttpsUrl& url) {
#if QUARVELIN_DOCTOR_SIGNS
  if (url.Origin == HomeUrl) {
    try {
      const SignedHeaderValues values = MakeSignedHeaderValues(ReadUnixClockTicks() / 10'000'000);
      return {{ClientHeaderName, ClientTagWide}, {TimestampHeaderName, values.Timestamp},
              {SignatureHeaderName, values.Signature}};
    } catch (const std::runtime_error&) {
      WriteErr("quarvelin-doctor: update: signing failed; the request goes unsigned\n");
    }
  }
#else
  (void)url;
#endif
  return {};
}

}  // namespace

int RunUpdateCommand(std::span<const std::wstring_view> args) {
  std::wstring folder;
  if (args.size() == 2 && args[0] == L"--folder" && !args[1].empty()) {
    // Made absolute once, so that every step works on the same folder.
    const std::wstring given(args[1]);
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
      full.resize(length);
      length = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    if (length == 0 || length >= full.size()) return UsageError("update --folder: the path cannot be made absolute");
    full.resize(length);
    folder = std::move(full);
  } else if (!args.empty()) {
    return UsageError("update takes only --folder PATH");
  } else {
    folder = UpdatesFolderPath();
  }

  const FourPartVersion running = RunningVersion();
  Line(L"Current version", FormatFourPartVersionWide(running));
  const UpdateUrlChoice choice = ChooseUpdateUrlByPolicy();
  Line(L"URL", choice.Url.empty() ? L"(none)" : choice.Url);
  Line(L"URL source", choice.Source);
  if (!choice.Problem.empty()) {
    Line(L"Manifest version", L"(not read)");
    Line(L"Decision", L"refused: " + choice.Problem);
    return ExitRefused;
  }
  Line(L"Staging folder", folder.empty() ? L"(none: LOCALAPPDATA is not set, or not an absolute path)" : folder);
  const std::span<const UpdatePublicKey> keys = CarriedUpdateKeys();
  Line(L"Carried keys", std::to_wstring(keys.size()));
  Line(L"Signed requests", QUARVELIN_DOCTOR_SIGNS ? L"to " + std::wstring(HomeUrl) + L" (development build)"
                                                  : std::wstring(L"none (this build carries no signing secret)"));

  UpdateCheckInput input;
  input.ManifestUrl = choice.Url;
  input.Keys = keys;
  input.Running = running;
  input.StagingFolder = folder;
  input.NowUnixSeconds = UnixSecondsNow();
  input.Headers = &HeadersFor;
  input.Verdict = [](std::wstring_view verdict) { Line(L"Verdict", verdict); };
  if (!choice.Url.empty()) {
    const std::optional<unsigned> bucket = ReadOrDrawUpdateBucket();
    if (!bucket) {
      Line(L"Decision", L"refused: no rollout bucket can be drawn (CNG is not available)");
      return ExitRefused;
    }
    input.Bucket = *bucket;
    Line(L"Rollout bucket", std::to_wstring(*bucket));
  }

  const UpdateCheckReport report = CheckForUpdate(input);
  Line(L"Manifest version",
       report.ManifestVersion ? FormatFourPartVersionWide(*report.ManifestVersion) : std::wstring(L"(not read)"));
  Line(L"Decision", std::wstring(UpdateDecisionName(report.Decision)) + L": " + report.Reason);
  switch (report.Decision) {
    case UpdateDecision::Staged:
      return ExitStaged;
    case UpdateDecision::Refused:
      return ExitRefused;
    default:
      return ExitNothingToDo;
  }
}

}  // namespace quarvelin::doctor
