/*
 * Tests how a downloaded installer is checked and staged beside its manifest and signature, and
 * how a staged update is later found and verified again. Stage() follows the update check's order:
 * it writes the installer under its partial name, runs CheckDownload against the manifest, then
 * runs StageDownload with the manifest bytes and signature. Tests then compare the folder's exact
 * file set and ask FindVerifiedStagedUpdate whether it still accepts what is there. Other tests
 * cover refused downloads, leftover partial files, removal, the hand-off note, the updates folder
 * path for unusual LOCALAPPDATA values, and the update check decisions that need no server.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "base/utf_conversion.h"
#include "config/app_constants.h"
#include "tests/pages/temp_directory.h"
#include "update/update_check.h"
#include "update/update_cng.h"
#include "update/update_manifest.h"
#include "update/update_staging.h"
#include "update_fixtures.h"

namespace quarvelin {
namespace {

using namespace fixtures;
using testing_support::TempDirectory;

const FourPartVersion Running{{0, 1, 0, 0}};
// Both carried keys, in the order that gives DevKey index 0.
const std::vector<UpdatePublicKey> Keys = {DevKey, SecondKey};

// Lists only the top level. It returns a set, so tests compare the whole file set regardless of
// order, and any extra file fails.
std::set<std::wstring> FilesIn(const TempDirectory& folder) {
  std::set<std::wstring> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    names.insert(entry.path().filename().wstring());
  }
  return names;
}

std::string Read(const std::filesystem::path& path) {
  // Binary mode keeps the bytes exact, with no newline translation, for comparison with the
  // fixture strings.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bytes must be a manifest that ParseUpdateManifest accepts; the optional is dereferenced
// unchecked.
UpdateManifest ManifestOf(std::string_view bytes) { return *ParseUpdateManifest(bytes).Manifest; }

// A download as HttpsDownloadToFile reports it once it wrote these bytes.
HttpsDownloadResult Downloaded(std::string_view bytes) {
  HttpsDownloadResult result;
  result.Status = 200;
  result.Bytes = bytes.size();
  // Sha256 is optional, and cases below reset it for downloads that did not complete.
  result.Sha256 = Sha256Of(bytes);
  return result;
}

// Stages a manifest's installer the way the update check does.
void Stage(const TempDirectory& folder, std::string_view manifest, std::string_view signature,
           std::string_view installer) {
  const UpdateManifest m = ManifestOf(manifest);
  const std::filesystem::path partial =
      folder.Write(StagedInstallerName(m.Version) + PartialDownloadSuffix, installer);
  // An empty reason means the download was accepted. A failed ASSERT here only leaves Stage, and
  // the calling test carries on.
  ASSERT_EQ(CheckDownload(Downloaded(installer), m, partial.wstring()), L"");
  ASSERT_EQ(StageDownload(folder.Native(), m.Version, partial.wstring(), manifest, signature), L"");
}

TEST(Staging, AVerifiedDownloadIsStagedAsExactlyItsThreeFiles) {
  TempDirectory folder(L"update");
  Stage(folder, OlderManifest, OlderSignedByDev, OlderInstaller);
  // The installer loses its partial suffix, and the manifest and signature are stored byte for
  // byte as given.
  EXPECT_EQ(FilesIn(folder),
            (std::set<std::wstring>{L"update.json", L"update.json.sig", L"QuarvelinSetup-9.1.0.7.exe"}));
  EXPECT_EQ(Read(folder.Path() / L"update.json"), OlderManifest);
  EXPECT_EQ(Read(folder.Path() / L"update.json.sig"), OlderSignedByDev);
  EXPECT_EQ(Read(folder.Path() / L"QuarvelinSetup-9.1.0.7.exe"), OlderInstaller);
  const std::optional<StagedUpdate> staged = FindVerifiedStagedUpdate(folder.Native(), Keys, Running);
  ASSERT_TRUE(staged);
  EXPECT_EQ(staged->Version, (FourPartVersion{{9, 1, 0, 7}}));
  EXPECT_EQ(std::filesystem::path(staged->InstallerPath), folder.Path() / L"QuarvelinSetup-9.1.0.7.exe");
}

TEST(Staging, ANewerUpdateReplacesTheOlderOne) {
  TempDirectory folder(L"update");
  Stage(folder, OlderManifest, OlderSignedByDev, OlderInstaller);
  Stage(folder, NewerManifest, NewerSignedByDev, NewerInstaller);
  EXPECT_EQ(FilesIn(folder),
            (std::set<std::wstring>{L"update.json", L"update.json.sig", L"QuarvelinSetup-9.2.0.0.exe"}));
  EXPECT_EQ(Read(folder.Path() / L"update.json"), NewerManifest);
  const std::optional<StagedUpdate> staged = FindVerifiedStagedUpdate(folder.Native(), Keys, Running);
  ASSERT_TRUE(staged);
  EXPECT_EQ(staged->Version, (FourPartVersion{{9, 2, 0, 0}}));
}

struct DownloadCase {
  const char* Name;
  // A function rather than a value, so each case builds its result when the test runs.
  std::function<HttpsDownloadResult()> Result;
  const wchar_t* ReasonPart;
};
void PrintTo(const DownloadCase& c, std::ostream* out) { *out << c.Name; }
class RefusedDownload : public testing::TestWithParam<DownloadCase> {};
TEST_P(RefusedDownload, IsRemovedWithItsReason) {
  TempDirectory folder(L"update");
  const std::filesystem::path partial = folder.Write(L"QuarvelinSetup-9.1.0.7.exe.partial", OlderInstaller);
  const std::wstring reason = CheckDownload(GetParam().Result(), ManifestOf(OlderManifest), partial.wstring());
  // The reason is a wide string, so it is converted to UTF-8 to be printed on failure.
  EXPECT_NE(reason.find(GetParam().ReasonPart), std::wstring::npos) << WideToUtf8(reason);
  // A refused download also deletes its partial file.
  EXPECT_TRUE(FilesIn(folder).empty());
}
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedDownload,
    testing::Values(
        DownloadCase{"wrong_hash",
                     [] {
                       std::string changed(OlderInstaller);
                       // Changes one bit at byte 100 but keeps the length, so only the hash can
                       // tell.
                       changed[100] ^= 1;
                       return Downloaded(changed);
                     },
                     L"SHA-256 does not match"},
        DownloadCase{"cut_short", [] { return Downloaded(OlderInstaller.substr(0, 2999)); }, L"ended after 2999 of 3000"},
        DownloadCase{"larger",
                     [] {
                       HttpsDownloadResult r = Downloaded(OlderInstaller);
                       // An over-size download has no hash; the refusal must come from OverSize
                       // alone.
                       r.OverSize = true;
                       r.Sha256.reset();
                       return r;
                     },
                     L"larger than the manifest's size"},
        DownloadCase{"not_found",
                     [] {
                       HttpsDownloadResult r;
                       r.Status = 404;
                       return r;
                     },
                     L"HTTP 404"},
        DownloadCase{"broken_off",
                     [] {
                       HttpsDownloadResult r = Downloaded(OlderInstaller.substr(0, 1000));
                       // A transfer that breaks off has an error code and no hash, and its reason
                       // reports how many bytes arrived before the break.
                       r.Error = 12030;
                       r.Sha256.reset();
                       return r;
                     },
                     L"after 1000 bytes"}));

TEST(Staging, APartialDownloadLeftBehindIsRemovedAndNothingElse) {
  TempDirectory folder(L"update");
  Stage(folder, OlderManifest, OlderSignedByDev, OlderInstaller);
  folder.Write(L"QuarvelinSetup-9.2.0.0.exe.partial", "half");
  folder.Write(L"update.json.partial", "{");
  // Only the files with the partial suffix go, including "update.json.partial". The three staged
  // files stay.
  RemovePartialDownloads(folder.Native());
  EXPECT_EQ(FilesIn(folder),
            (std::set<std::wstring>{L"update.json", L"update.json.sig", L"QuarvelinSetup-9.1.0.7.exe"}));
}

TEST(Staging, RemovingTheStagedUpdateLeavesNoneOfItsFiles) {
  TempDirectory folder(L"update");
  Stage(folder, OlderManifest, OlderSignedByDev, OlderInstaller);
  folder.Write(L"QuarvelinSetup-9.2.0.0.exe.partial", "half");
  ASSERT_TRUE(WriteHandedOffNote(folder.Native(), FourPartVersion{{9, 1, 0, 7}}));
  folder.Write(L"not-ours.txt", "x");
  // Removes the staged files, the leftover partial and the hand-off note, but leaves a file it
  // does not own.
  EXPECT_TRUE(RemoveStagedUpdate(folder.Native()));
  EXPECT_EQ(FilesIn(folder), (std::set<std::wstring>{L"not-ours.txt"}));
  EXPECT_FALSE(FindVerifiedStagedUpdate(folder.Native(), Keys, Running));
}

TEST(Staging, TheHandOffNoteKeepsTheVersion) {
  TempDirectory folder(L"update");
  EXPECT_FALSE(HandedOffNoteExists(folder.Native()));
  EXPECT_FALSE(ReadHandedOffNote(folder.Native()));
  // The note is written into folders that do not exist yet, and they are created on the way.
  ASSERT_TRUE(WriteHandedOffNote((folder.Path() / L"made" / L"here").wstring(), FourPartVersion{{9, 1, 0, 7}}));
  EXPECT_EQ(ReadHandedOffNote((folder.Path() / L"made" / L"here").wstring()), (FourPartVersion{{9, 1, 0, 7}}));
  EXPECT_TRUE(HandedOffNoteExists((folder.Path() / L"made" / L"here").wstring()));
  // The note lives in a file named "handed-off". Text that is not a version reads back as nullopt
  // rather than as a wrong version.
  folder.Write(L"handed-off", "not a version");
  EXPECT_FALSE(ReadHandedOffNote(folder.Native()));
}

TEST(Staging, AnInstallCutShortIsFinishedWithTheSameVersionButNeverAnOlderOne) {
  TempDirectory folder(L"update");
  Stage(folder, OlderManifest, OlderSignedByDev, OlderInstaller);
  constexpr FourPartVersion Same{{9, 1, 0, 7}};
  EXPECT_FALSE(FindVerifiedStagedUpdate(folder.Native(), Keys, Same));
  EXPECT_TRUE(FindVerifiedStagedUpdate(folder.Native(), Keys, Same, StagedVersionRule::NotOlderThanRunning));
  EXPECT_FALSE(FindVerifiedStagedUpdate(folder.Native(), Keys, FourPartVersion{{9, 1, 0, 8}},
                                        StagedVersionRule::NotOlderThanRunning));
}

struct SpoiledCase {
  const char* Name;
  std::function<void(const TempDirectory&)> Spoil;
  FourPartVersion RunningVersion;
};
void PrintTo(const SpoiledCase& c, std::ostream* out) { *out << c.Name; }
class StagedUpdateCheckedAgain : public testing::TestWithParam<SpoiledCase> {};
TEST_P(StagedUpdateCheckedAgain, IsRefusedWhenAnythingChanged) {
  TempDirectory folder(L"update");
  Stage(folder, OlderManifest, OlderSignedByDev, OlderInstaller);
  // Checking that the untouched folder passes first means any later refusal comes from the spoil.
  ASSERT_TRUE(FindVerifiedStagedUpdate(folder.Native(), Keys, Running));
  GetParam().Spoil(folder);
  EXPECT_FALSE(FindVerifiedStagedUpdate(folder.Native(), Keys, GetParam().RunningVersion));
}
INSTANTIATE_TEST_SUITE_P(
    Cases, StagedUpdateCheckedAgain,
    testing::Values(
        SpoiledCase{"installer_byte_changed",
                    [](const TempDirectory& f) {
                      std::string bytes(OlderInstaller);
                      // Same length, one bit changed, so only the hash can catch it.
                      bytes[1500] ^= 0x20;
                      f.Write(L"QuarvelinSetup-9.1.0.7.exe", bytes);
                    },
                    Running},
        SpoiledCase{"installer_cut_short",
                    [](const TempDirectory& f) { f.Write(L"QuarvelinSetup-9.1.0.7.exe", OlderInstaller.substr(0, 2999)); },
                    Running},
        SpoiledCase{"installer_grown",
                    [](const TempDirectory& f) { f.Write(L"QuarvelinSetup-9.1.0.7.exe", std::string(OlderInstaller) + "x"); },
                    Running},
        SpoiledCase{"installer_missing",
                    [](const TempDirectory& f) { std::filesystem::remove(f.Path() / L"QuarvelinSetup-9.1.0.7.exe"); },
                    Running},
        SpoiledCase{"installer_renamed",
                    [](const TempDirectory& f) {
                      std::filesystem::rename(f.Path() / L"QuarvelinSetup-9.1.0.7.exe",
                                              f.Path() / L"QuarvelinSetup-9.2.0.0.exe");
                    },
                    Running},
        SpoiledCase{"manifest_byte_changed",
                    [](const TempDirectory& f) {
                      std::string bytes(OlderManifest);
                      bytes[bytes.find("9.1.0.7")] = '8';
                      f.Write(L"update.json", bytes);
                    },
                    Running},
        SpoiledCase{"manifest_of_another_update",
                    [](const TempDirectory& f) { f.Write(L"update.json", NewerManifest); }, Running},
        SpoiledCase{"signature_of_a_key_not_carried",
                    [](const TempDirectory& f) { f.Write(L"update.json.sig", OlderSignedByStranger); }, Running},
        SpoiledCase{"signature_missing",
                    [](const TempDirectory& f) { std::filesystem::remove(f.Path() / L"update.json.sig"); }, Running},
        SpoiledCase{"manifest_missing",
                    [](const TempDirectory& f) { std::filesystem::remove(f.Path() / L"update.json"); }, Running},
        SpoiledCase{"running_the_same_version", [](const TempDirectory&) {}, FourPartVersion{{9, 1, 0, 7}}},
        SpoiledCase{"running_a_newer_version", [](const TempDirectory&) {}, FourPartVersion{{9, 1, 1, 0}}}));

TEST(Staging, TheUpdatesFolderIsUnderLocalAppData) {
  wchar_t localAppData[MAX_PATH] = {};
  ASSERT_GT(GetEnvironmentVariableW(L"LOCALAPPDATA", localAppData, MAX_PATH), 0u);
  // The folder is LOCALAPPDATA followed by \Quarvelin\Updates.
  EXPECT_EQ(UpdatesFolderPath(), std::wstring(localAppData) + L"\\Quarvelin\\Updates");
  EXPECT_EQ(StagedInstallerName(FourPartVersion{{1, 2, 3, 4}}), L"QuarvelinSetup-1.2.3.4.exe");
}

// Whatever LOCALAPPDATA holds, the staging folder is an absolute path or
// none: never one that counts from the folder the game was started from.
struct LocalAppDataCase {
  const char* Name;
  // Passing null to SetEnvironmentVariableW removes the variable.
  const wchar_t* Value;  // null: not set
  // The expected result; empty means no folder.
  const wchar_t* Folder;
};
void PrintTo(const LocalAppDataCase& c, std::ostream* out) { *out << c.Name; }
class OddLocalAppData : public testing::TestWithParam<LocalAppDataCase> {};
TEST_P(OddLocalAppData, GivesAnAbsoluteFolderOrNone) {
  wchar_t saved[MAX_PATH] = {};
  ASSERT_GT(GetEnvironmentVariableW(L"LOCALAPPDATA", saved, MAX_PATH), 0u);
  ASSERT_TRUE(SetEnvironmentVariableW(L"LOCALAPPDATA", GetParam().Value));
  const std::wstring folder = UpdatesFolderPath();
  // Restored before the EXPECT, so a failing case leaves LOCALAPPDATA as it was for later tests.
  SetEnvironmentVariableW(L"LOCALAPPDATA", saved);
  EXPECT_EQ(folder, GetParam().Folder);
}
INSTANTIATE_TEST_SUITE_P(
    Staging, OddLocalAppData,
    testing::Values(LocalAppDataCase{"not_set", nullptr, L""}, LocalAppDataCase{"empty", L"", L""},
                    LocalAppDataCase{"relative", L"AppData\\Local", L""},
                    LocalAppDataCase{"drive_relative", L"C:AppData", L""},
                    LocalAppDataCase{"rooted_without_a_drive", L"\\Users\\me", L""},
                    LocalAppDataCase{"a_drive_alone", L"C:", L""},
                    LocalAppDataCase{"a_drive_root", L"C:\\", L"C:\\Quarvelin\\Updates"},
                    LocalAppDataCase{"forward_slashes", L"D:/Users/me", L"D:/Users/me\\Quarvelin\\Updates"},
                    LocalAppDataCase{"a_share", L"\\\\server\\home", L"\\\\server\\home\\Quarvelin\\Updates"}),
    [](const testing::TestParamInfo<LocalAppDataCase>& info) { return std::string(info.param.Name); });

// The checks that need no server: the ones before the first request, and a
// server that is not there (nothing listens on port 1), which leaves a staged
// update as it was.
TEST(UpdateCheck, DecidesWithoutANetworkWhereItCan) {
  TempDirectory folder(L"update");
  Stage(folder, OlderManifest, OlderSignedByDev, OlderInstaller);
  std::vector<std::wstring> verdicts;
  UpdateCheckInput input;
  input.Keys = Keys;
  input.Running = Running;
  input.StagingFolder = folder.Native();
  input.NowUnixSeconds = UnixSecondsNow();
  input.Verdict = [&](std::wstring_view line) { verdicts.emplace_back(line); };
  int headerRequests = 0;
  // Called with the URL of each request about to be made, so the count shows whether the network
  // was tried.
  input.Headers = [&](const HttpsUrl& url) {
    ++headerRequests;
    EXPECT_EQ(url.Origin, L"https://127.0.0.1:1");
    return HttpHeaders{};
  };

  // No manifest URL means update checks are off, not refused.
  input.ManifestUrl = L"";
  EXPECT_EQ(CheckForUpdate(input).Decision, UpdateDecision::Off);

  input.ManifestUrl = L"http://127.0.0.1:1/update.json";
  UpdateCheckReport report = CheckForUpdate(input);
  EXPECT_EQ(report.Decision, UpdateDecision::Refused);
  EXPECT_NE(report.Reason.find(L"not https"), std::wstring::npos);

  input.ManifestUrl = L"https://127.0.0.1:1/desktop/update.json";
  input.StagingFolder = L"";
  // A missing staging folder is refused before any request, which the header count of 0 confirms.
  EXPECT_EQ(CheckForUpdate(input).Decision, UpdateDecision::Refused);
  EXPECT_EQ(headerRequests, 0);

  input.StagingFolder = folder.Native();
  verdicts.clear();
  // The HTTPS request to port 1 fails, so the check is refused after exactly one request and
  // reports one verdict line.
  report = CheckForUpdate(input);
  EXPECT_EQ(report.Decision, UpdateDecision::Refused);
  EXPECT_NE(report.Reason.find(L"could not be fetched"), std::wstring::npos) << WideToUtf8(report.Reason);
  EXPECT_FALSE(report.ManifestVersion);
  EXPECT_EQ(headerRequests, 1);
  ASSERT_EQ(verdicts.size(), 1u);
  EXPECT_NE(verdicts[0].find(L"refused"), std::wstring::npos);
  // A failed fetch leaves the already staged update in place and still verifiable.
  EXPECT_TRUE(FindVerifiedStagedUpdate(folder.Native(), Keys, Running));
}

}  // namespace
}  // namespace quarvelin
