/*
 * Runs the update check once per run on a detached thread. The worker chooses the manifest URL by
 * policy, reads or draws the rollout bucket and fills an UpdateCheckInput. It then writes the one
 * line that UpdateCheckDebugLine makes of CheckForUpdate's report. StartUpdateCheckOnce, guarded
 * by a run-wide flag, is the only way in.
 */
#include "app/update_check_start.h"

#include <thread>

#include "app/signed_request_headers.h"
#include "base/debug_line.h"
#include "update/manifest_signature.h"
#include "update/rollout_bucket.h"
#include "update/update_staging.h"
#include "update/update_url.h"

namespace quarvelin {

namespace {

bool CheckStarted = false;

void CheckInBackground() {
  const UpdateUrlChoice choice = ChooseUpdateUrlByPolicy();
  if (choice.Url.empty()) {
    // Names the problem when there is one, else the source of the choice.
    WriteDebugLine(L"Quarvelin: update: off (" + (choice.Problem.empty() ? choice.Source : choice.Problem) + L")");
    return;
  }
  const std::optional<unsigned> bucket = ReadOrDrawUpdateBucket();
  // Without a bucket the check does not run at all.
  if (!bucket) {
    WriteDebugLine(L"Quarvelin: update: refused: no rollout bucket could be drawn");
    return;
  }
  UpdateCheckInput input;
  input.ManifestUrl = choice.Url;
  input.Keys = CarriedUpdateKeys();
  input.Running = RunningVersion();
  input.StagingFolder = UpdatesFolderPath();
  input.Bucket = *bucket;
  input.NowUnixSeconds = UnixSecondsNow();
  // A function, not fixed headers, so each request of the check is signed when made, and only
  // those to the game's origin.
  input.Headers = &SignedHeadersFor;
  WriteDebugLine(UpdateCheckDebugLine(CheckForUpdate(input)));
}

}  // namespace

std::wstring UpdateCheckDebugLine(const UpdateCheckReport& report) {
  // Reads as "Quarvelin: update: <decision> (<version>): <reason>", leaving out whichever of the
  // last two the report lacks.
  std::wstring line = L"Quarvelin: update: " + std::wstring(UpdateDecisionName(report.Decision));
  if (report.ManifestVersion) line += L" (" + FormatFourPartVersionWide(*report.ManifestVersion) + L")";
  if (!report.Reason.empty()) line += L": " + report.Reason;
  return line;
}

void StartUpdateCheckOnce() {
  if (CheckStarted) return;
  // Set before the thread starts, so a later hidden overlay never starts a second check.
  CheckStarted = true;
  // Detached: a check still running when the player closes the game is cut
  // off with the process; its partial download is removed by the next one.
  std::thread(&CheckInBackground).detach();
}

}  // namespace quarvelin
