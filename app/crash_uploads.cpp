#include "app/crash_uploads.h"

#include <stdexcept>
#include <string>
#include <thread>

#include "base/debug_line.h"
#include "base/format_hresult_hex.h"
#include "config/app_constants.h"
#include "crash/crash_handler.h"
#include "crash/crash_upload.h"
#include "host/request_signer.h"
#include "state/shell_state.h"

namespace quarvelin {

namespace {

bool UploadsStarted = false;

// The three signed headers at this second, as every request to the game's
// origin carries them; none when signing fails (the server then refuses the
// upload and the dump stays for the next start).
HttpHeaders SignedHeadersNow() {
  constexpr std::int64_t TicksPerSecond = 10'000'000;
  try {
    const SignedHeaderValues values = MakeSignedHeaderValues(ReadUnixClockTicks() / TicksPerSecond);
    return {{ClientHeaderName, ClientTagWide}, {TimestampHeaderName, values.Timestamp},
            {SignatureHeaderName, values.Signature}};
  } catch (const std::runtime_error&) {
    WriteDebugLine(L"Quarvelin: a crash report goes unsigned: signing failed");
    return {};
  }
}

void UploadInBackground(std::wstring folder, HttpsUrl target, bool signRequests) {
  const auto headers = [signRequests] { return signRequests ? SignedHeadersNow() : HttpHeaders{}; };
  for (const UploadOutcome& outcome : UploadPendingDumps(folder, target, headers, MaxCrashUploadBytes)) {
    std::wstring line = L"Quarvelin: crash report " + outcome.Dump;
    if (outcome.TooLarge) {
      line += L" is over the upload cap: kept, not sent";
    } else if (outcome.Deleted) {
      line += L" sent (HTTP " + std::to_wstring(outcome.Status) + L") and deleted";
    } else {
      line += L" kept for the next start: HTTP " + std::to_wstring(outcome.Status) + L", error " +
              std::to_wstring(outcome.Error);
    }
    WriteDebugLine(line);
  }
}

}  // namespace

bool GamePageShown() {
  return WebView && IsHomeNavigation && PendingHomeNavigations == 0 && OwnPageState == OwnPage::None;
}

void StartCrashUploadsOnce() {
  if (UploadsStarted || CrashReportUrl.empty()) return;
  UploadsStarted = true;
  const std::optional<HttpsUrl> target = ParseHttpsUrl(CrashReportUrl);
  const std::wstring folder = CrashFolderPath();
  if (!target || folder.empty()) return;
  if (!CrashUploadsAllowedByPolicy()) {
    WriteDebugLine(L"Quarvelin: crash reports stay on this machine: the CrashReports policy is 0");
    return;
  }
  // Detached: the upload must never hold up the player, nor the shell's exit.
  std::thread(&UploadInBackground, folder, *target, target->Origin == HomeUrl).detach();
}

}  // namespace quarvelin
