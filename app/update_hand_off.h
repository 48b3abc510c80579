// Applying a staged update when the game is not running: when the player
// closes the window the verified installer is handed over and runs silently
// once the shell has ended; the next start settles what that install left.
//
// The hand-off moves the staged set into the Applying subfolder of the
// staging folder and runs the installer from there with
//   "<installer>" /S /UPDATE=<shell pid> [/RELAUNCH] /D=<install folder>
// The installer waits for the shell to end; /RELAUNCH has it start the game
// again when it is done. A start that finds the installer's marker of a
// replacement cut short (and no installer at work) runs the handed-off
// installer again to finish it, so a player never stays on a mixed install.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "update/four_part_version.h"

namespace quarvelin {

struct EarlierUpdateFacts {
  FourPartVersion Running;
  bool InstallIncomplete = false;  // the installer's marker lies beside the program
  bool SetupRunning = false;       // an installer or uninstaller holds its mutex
  bool ApplyingPresent = false;    // an earlier run handed an update over
  bool ApplyingVerified = false;   // ...and its installer verifies again, not older than this program
  bool RepairTried = false;        // an earlier start already ran it again to finish the install
  std::optional<FourPartVersion> HandedOffVersion;
};

enum class EarlierUpdateStep {
  None,                     // nothing to settle, or an installer is at work
  Repair,                   // an install was cut short: run the handed-off installer again (once)
  Installed,                // the handed-off update is what runs now: clear its files
  Failed,                   // it did not install: the old version runs; clear its files
  IncompleteWithoutUpdate,  // cut short, and no verified installer to finish it with
};
EarlierUpdateStep NextStepForEarlierUpdate(const EarlierUpdateFacts& facts);

// The installer's command line; /D= comes last and unquoted, as the installer
// reads it.
std::wstring InstallerCommandLine(std::wstring_view installer, DWORD shellProcessId, std::wstring_view installFolder,
                                  bool relaunch);

// At start, in the one running shell, before anything is shown. True when the
// shell handed over to the installer to finish an interrupted install and
// must end now.
bool SettleEarlierUpdate();

// After the window has closed: when updates are on and a staged update
// verifies again, hands it to its installer. Never waits for it.
void HandStagedUpdateToInstaller();

}  // namespace quarvelin
