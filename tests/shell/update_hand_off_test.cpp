// What a start does about an update an earlier run handed to its installer,
// and the command line that hands it over.
#include "app/update_hand_off.h"

#include <gtest/gtest.h>

namespace quarvelin {
namespace {

constexpr FourPartVersion Old{{1, 2, 0, 7}};
constexpr FourPartVersion New{{1, 2, 0, 8}};

struct EarlierUpdateCase {
  const char* Name;
  EarlierUpdateFacts Facts;
  EarlierUpdateStep Expected;
};

EarlierUpdateFacts Facts(FourPartVersion running, bool incomplete, bool setupRunning, bool applying, bool verified,
                         std::optional<FourPartVersion> handedOff, bool repairTried = false) {
  EarlierUpdateFacts facts;
  facts.Running = running;
  facts.InstallIncomplete = incomplete;
  facts.SetupRunning = setupRunning;
  facts.ApplyingPresent = applying;
  facts.ApplyingVerified = verified;
  facts.HandedOffVersion = handedOff;
  facts.RepairTried = repairTried;
  return facts;
}

class EarlierUpdate : public testing::TestWithParam<EarlierUpdateCase> {};

TEST_P(EarlierUpdate, TakesTheStepThatLeavesACompleteVersion) {
  EXPECT_EQ(NextStepForEarlierUpdate(GetParam().Facts), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, EarlierUpdate,
    testing::Values(
        EarlierUpdateCase{"nothing_handed_over", Facts(Old, false, false, false, false, {}), EarlierUpdateStep::None},
        // The installer is at work (or waiting for the shell that handed
        // over): whatever lies around is its business.
        EarlierUpdateCase{"installer_at_work", Facts(Old, true, true, true, true, New), EarlierUpdateStep::None},
        EarlierUpdateCase{"cut_short_with_a_verified_installer", Facts(Old, true, false, true, true, New),
                          EarlierUpdateStep::Repair},
        // The installer ran again and still could not finish: the start goes
        // on with the whole program that is there, and the hand-off goes.
        EarlierUpdateCase{"cut_short_again_after_a_repair", Facts(Old, true, false, true, true, New, true),
                          EarlierUpdateStep::Failed},
        EarlierUpdateCase{"the_new_version_runs", Facts(New, false, false, true, false, New),
                          EarlierUpdateStep::Installed},
        EarlierUpdateCase{"a_later_version_runs", Facts(FourPartVersion{{1, 3, 0, 0}}, false, false, true, false, New),
                          EarlierUpdateStep::Installed},
        EarlierUpdateCase{"the_old_version_still_runs", Facts(Old, false, false, true, true, New),
                          EarlierUpdateStep::Failed},
        EarlierUpdateCase{"no_note_of_the_version", Facts(Old, false, false, true, false, {}),
                          EarlierUpdateStep::Failed},
        // Killed after the new program was moved in but before the rest
        // (uninstall entry, marker) was done: installing the same version
        // again finishes it.
        EarlierUpdateCase{"cut_short_after_the_new_program_was_in_place", Facts(New, true, false, true, true, New),
                          EarlierUpdateStep::Repair},
        // A tampered installer is never run again, even to finish.
        EarlierUpdateCase{"cut_short_and_the_installer_fails_its_check", Facts(Old, true, false, true, false, New),
                          EarlierUpdateStep::Failed},
        EarlierUpdateCase{"cut_short_with_nothing_handed_over", Facts(Old, true, false, false, false, {}),
                          EarlierUpdateStep::IncompleteWithoutUpdate}),
    [](const testing::TestParamInfo<EarlierUpdateCase>& info) { return std::string(info.param.Name); });

TEST(InstallerCommandLine, WaitsForTheShellAndNamesTheInstallFolderLast) {
  EXPECT_EQ(InstallerCommandLine(L"C:\\Users\\Ann Lee\\AppData\\Local\\Quarvelin\\Updates\\Applying\\QuarvelinSetup-1.2.0.8.exe",
                                 4242, L"C:\\Users\\Ann Lee\\AppData\\Local\\Programs\\Quarvelin", false),
            L"\"C:\\Users\\Ann Lee\\AppData\\Local\\Quarvelin\\Updates\\Applying\\QuarvelinSetup-1.2.0.8.exe\" /S "
            L"/UPDATE=4242 /D=C:\\Users\\Ann Lee\\AppData\\Local\\Programs\\Quarvelin");
}

TEST(InstallerCommandLine, AsksForTheGameAgainWhenItFinishesAnInterruptedInstall) {
  EXPECT_EQ(InstallerCommandLine(L"C:\\u\\Setup.exe", 7, L"C:\\Games\\Quarvelin", true),
            L"\"C:\\u\\Setup.exe\" /S /UPDATE=7 /RELAUNCH /D=C:\\Games\\Quarvelin");
}

}  // namespace
}  // namespace quarvelin
