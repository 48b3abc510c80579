/*
 * Decides when the crash dumps of earlier runs are sent, and sends them. StartCrashUploadsOnce
 * checks a run-wide flag, the build's URL, the crash folder and the policy, then hands the folder
 * and parsed target to a detached worker. The worker writes one debugger line per dump outcome.
 * GamePageShown reads the shell's state, so the caller knows whether to start the uploads at all.
 */
#include "app/crash_uploads.h"

#include <string>
#include <thread>

#include "app/signed_request_headers.h"
#include "base/debug_line.h"
#include "base/format_hresult_hex.h"
#include "config/app_constants.h"
#include "crash/crash_handler.h"
#include "crash/crash_upload.h"
#include "state/shell_state.h"

namespace quarvelin {

namespace {

// Touched by StartCrashUploadsOnce alone.
bool UploadsStarted = false;

void UploadInBackground(std::wstring folder, HttpsUrl target) {
  // Captured by value, so the worker owns its copy of the target; headers are signed when each
  // request asks for them.
  const auto headers = [target] { return SignedHeadersFor(target); };
  for (const UploadOutcome& outcome : UploadPendingDumps(folder, target, headers, MaxCrashUploadBytes)) {
    std::wstring line = L"Quarvelin: crash report " + outcome.Dump;
    // Checked first: a dump over the cap was never sent, so its status says nothing.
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
  // All four must hold: a web view exists, the latest navigation went home, none is still pending,
  // and no page of the shell's own is up.
  return WebView && IsHomeNavigation && PendingHomeNavigations == 0 && OwnPageState == OwnPage::None;
}

void StartCrashUploadsOnce() {
  if (UploadsStarted || CrashReportUrl.empty()) return;
  // Set before the remaining checks, so a bad URL, a missing folder or a policy refusal is not
  // tried again this run.
  UploadsStarted = true;
  const std::optional<HttpsUrl> target = ParseHttpsUrl(CrashReportUrl);
  const std::wstring folder = CrashFolderPath();
  if (!target || folder.empty()) return;
  if (!CrashUploadsAllowedByPolicy()) {
    WriteDebugLine(L"Quarvelin: crash reports stay on this machine: the CrashReports policy is 0");
    return;
  }
  // Detached: the upload must never hold up the player, nor the shell's exit.
  std::thread(&UploadInBackground, folder, *target).detach();
}

}  // namespace quarvelin
