/*
 * Hands a verified staged update to its installer when the game closes, and settles what that
 * install left at the next start. HandStagedUpdateToInstaller moves the manifest, signature and
 * installer from the staging folder into its Applying subfolder, writes a note of the version,
 * verifies the set again there and starts the installer without waiting. SettleEarlierUpdate
 * gathers facts into EarlierUpdateFacts: the incomplete marker beside the program, the setup
 * mutex, the Applying folder, whether it verifies, its note and the repair-tried file.
 * NextStepForEarlierUpdate turns those facts into one step, which the caller acts on. Between
 * starts, the Applying folder, its note and the repair-tried file carry the state.
 */
#include "app/update_hand_off.h"

#include <string>

#include "base/debug_line.h"
#include "base/unique_any.h"
#include "config/app_constants.h"
#include "pages/executable_directory.h"
#include "update/manifest_signature.h"
#include "update/update_staging.h"
#include "update/update_url.h"

namespace quarvelin {

namespace {

// True only for an existing non-directory; a failed lookup (no such path, no access) gives
// INVALID_FILE_ATTRIBUTES and so false.
bool FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// OpenMutexW succeeds only while some process still holds the named mutex open; the handle is
// closed again at once, since only its existence matters.
bool SetupRunning() {
  const UniqueHandle mutex(OpenMutexW(SYNCHRONIZE, FALSE, SetupMutexName));
  return static_cast<bool>(mutex);
}

std::wstring ApplyingFolder(const std::wstring& stagingFolder) {
  return stagingFolder + L"\\" + UpdateApplyingFolderName;
}

// Left in the hand-off folder by the start that ran its installer again.
constexpr wchar_t RepairTriedFileName[] = L"repair-tried";

std::wstring RepairTriedPath(const std::wstring& applying) { return applying + L"\\" + RepairTriedFileName; }

// CREATE_ALWAYS truncates a note already there; nothing is written into it, so success is judged
// by the handle alone.
bool MarkRepairTried(const std::wstring& applying) {
  const UniqueFile note(CreateFileW(RepairTriedPath(applying).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  return static_cast<bool>(note);
}

// The hand-off folder holds only what the updater put there; its installer
// may still be running (it cannot be deleted then) and goes at a later start.
void RemoveApplyingFolder(const std::wstring& applying) {
  // The order matters: RemoveDirectoryW fails on a folder that still holds files, so the staged
  // set and the note go first. Failures are ignored; whatever stays is tried again on the next
  // call.
  RemoveStagedUpdate(applying);
  DeleteFileW(RepairTriedPath(applying).c_str());
  RemoveDirectoryW(applying.c_str());
}

bool MoveInto(const std::wstring& from, const std::wstring& to, std::wstring_view name) {
  const std::wstring source = from + L"\\" + std::wstring(name);
  const std::wstring target = to + L"\\" + std::wstring(name);
  // MOVEFILE_REPLACE_EXISTING lets a file of the same name left in the target be overwritten
  // rather than fail the move.
  return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

bool StartInstaller(const std::wstring& installer, bool relaunch) {
  // The installer path is both the application name and the quoted first token of the command
  // line. CreateProcessW may write into that buffer, hence a mutable string.
  std::wstring commandLine = InstallerCommandLine(installer, GetCurrentProcessId(), ExecutableDirectory(), relaunch);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(installer.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    WriteDebugLine(L"Quarvelin: update: the installer " + installer + L" did not start: error " +
                   std::to_wstring(GetLastError()));
    return false;
  }
  // The installer is never waited for; it gets this process id and waits for the shell itself.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace

EarlierUpdateStep NextStepForEarlierUpdate(const EarlierUpdateFacts& facts) {
  if (facts.SetupRunning) return EarlierUpdateStep::None;
  // Once only: an installer that cannot finish (a file it can never replace)
  // must not turn every start into another hand-over, or the player could
  // never play. The program it left is still whole: it is moved in last.
  if (facts.InstallIncomplete && facts.ApplyingVerified && !facts.RepairTried) return EarlierUpdateStep::Repair;
  if (facts.ApplyingPresent) {
    return facts.HandedOffVersion && facts.Running >= *facts.HandedOffVersion ? EarlierUpdateStep::Installed
                                                                              : EarlierUpdateStep::Failed;
  }
  if (facts.InstallIncomplete) return EarlierUpdateStep::IncompleteWithoutUpdate;
  return EarlierUpdateStep::None;
}

std::wstring InstallerCommandLine(std::wstring_view installer, DWORD shellProcessId, std::wstring_view installFolder,
                                  bool relaunch) {
  // Example: setup.exe in C:\U\Applying, pid 1234, folder C:\Game, relaunch gives
  // "C:\U\Applying\setup.exe" in quotes, then /S /UPDATE=1234 /RELAUNCH /D=C:\Game.
  std::wstring line = L"\"" + std::wstring(installer) + L"\" /S /UPDATE=" + std::to_wstring(shellProcessId);
  if (relaunch) line += L" /RELAUNCH";
  line += L" /D=" + std::wstring(installFolder);
  return line;
}

// Only the Repair step that starts its installer returns true; every other path returns false.
bool SettleEarlierUpdate() {
  const std::wstring staging = UpdatesFolderPath();
  const std::wstring programFolder = ExecutableDirectory();
  if (staging.empty() || programFolder.empty()) return false;
  const std::wstring applying = ApplyingFolder(staging);

  EarlierUpdateFacts facts;
  facts.Running = RunningVersion();
  facts.InstallIncomplete = FileExists(programFolder + L"\\" + InstallIncompleteMarkerName);
  facts.SetupRunning = SetupRunning();
  facts.ApplyingPresent = FolderExists(applying);
  std::optional<StagedUpdate> handedOff;
  if (facts.ApplyingPresent) {
    // Not older, rather than newer: an install cut short after the new
    // program was moved in runs the new version already, and is finished by
    // installing that version again.
    handedOff = FindVerifiedStagedUpdate(applying, CarriedUpdateKeys(), facts.Running,
                                         StagedVersionRule::NotOlderThanRunning);
    facts.ApplyingVerified = handedOff.has_value();
    // The note is read whether or not the set verifies, so Installed or Failed can still be
    // decided.
    facts.HandedOffVersion = ReadHandedOffNote(applying);
    facts.RepairTried = FileExists(RepairTriedPath(applying));
  }
  const std::wstring version =
      facts.HandedOffVersion ? FormatFourPartVersionWide(*facts.HandedOffVersion) : std::wstring(L"(unknown)");

  switch (NextStepForEarlierUpdate(facts)) {
    case EarlierUpdateStep::None:
      return false;
    case EarlierUpdateStep::Repair:
      WriteDebugLine(L"Quarvelin: update: the install of " + version +
                     L" was cut short; running its installer again to finish it");
      // Without the note the next start could hand over again and again.
      if (!MarkRepairTried(applying)) return false;
      // handedOff holds a value here because Repair requires ApplyingVerified, which is set from
      // handedOff.has_value(). relaunch makes the installer start the game again after this shell
      // ends.
      return StartInstaller(handedOff->InstallerPath, /*relaunch=*/true);
    case EarlierUpdateStep::Installed:
      WriteDebugLine(L"Quarvelin: update: " + version + L" is installed; its installer's files are removed");
      // Installed and Failed both clear the folder; they differ only in the line written.
      RemoveApplyingFolder(applying);
      return false;
    case EarlierUpdateStep::Failed:
      WriteDebugLine(L"Quarvelin: update: " + version + L" did not install (this is " +
                     FormatFourPartVersionWide(facts.Running) + L"); its installer's files are removed");
      RemoveApplyingFolder(applying);
      return false;
    case EarlierUpdateStep::IncompleteWithoutUpdate:
      WriteDebugLine(L"Quarvelin: update: an install in " + programFolder +
                     L" was cut short and no verified installer is at hand to finish it");
      return false;
  }
  // Reached only for a value outside the listed steps.
  return false;
}

void HandStagedUpdateToInstaller() {
  const std::wstring staging = UpdatesFolderPath();
  if (staging.empty() || !FolderExists(staging)) return;
  // Any failed step returns early and leaves the staged set alone, except when updates are off.
  const std::optional<StagedUpdate> staged = FindVerifiedStagedUpdate(staging, CarriedUpdateKeys(), RunningVersion());
  if (!staged) return;
  // An empty URL from the policy means updates are off; the staged set is dropped so it is never
  // installed.
  if (ChooseUpdateUrlByPolicy().Url.empty()) {
    WriteDebugLine(L"Quarvelin: update: updates are off; the staged update is removed, not installed");
    RemoveStagedUpdate(staging);
    return;
  }

  const std::wstring applying = ApplyingFolder(staging);
  // Clears whatever an earlier hand-off left. A failed CreateDirectoryW makes the moves fail,
  // which leads to the cleanup below.
  RemoveApplyingFolder(applying);
  CreateDirectoryW(applying.c_str(), nullptr);
  const std::wstring installerName = StagedInstallerName(staged->Version);
  // && stops at the first failure, so some files may stay in staging; RemoveStagedUpdate(staging)
  // below clears them.
  const bool moved = MoveInto(staging, applying, UpdateManifestFileName) &&
                     MoveInto(staging, applying, UpdateSignatureFileName) && MoveInto(staging, applying, installerName) &&
                     WriteHandedOffNote(applying, staged->Version);
  // Verified again where it runs from: nothing unverified is ever started.
  const std::optional<StagedUpdate> ready =
      moved ? FindVerifiedStagedUpdate(applying, CarriedUpdateKeys(), RunningVersion()) : std::nullopt;
  if (!ready) {
    WriteDebugLine(L"Quarvelin: update: the staged update could not be handed over; it is removed");
    RemoveApplyingFolder(applying);
    // Both folders are emptied so that the next close does not try the same broken set again.
    RemoveStagedUpdate(staging);
    return;
  }
  if (StartInstaller(ready->InstallerPath, /*relaunch=*/false)) {
    WriteDebugLine(L"Quarvelin: update: " + FormatFourPartVersionWide(ready->Version) +
                   L" handed to its installer, which runs once the game has ended");
  } else {
    // Only Applying is cleared here, since the moves already emptied staging of this set.
    RemoveApplyingFolder(applying);
  }
}

}  // namespace quarvelin
