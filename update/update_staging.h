// The staging folder, %LOCALAPPDATA%\Quarvelin\Updates: when an update is
// staged it holds exactly the manifest and signature it was accepted under
// (byte for byte) and the verified installer, QuarvelinSetup-<version>.exe.
// Downloads arrive as <name>.partial and are renamed only once their size and
// SHA-256 match. Nothing here trusts what it finds on disk: a staged update is
// verified again before anyone runs it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "update/four_part_version.h"
#include "update/https_get.h"
#include "update/manifest_signature.h"
#include "update/update_manifest.h"

namespace quarvelin {

// %LOCALAPPDATA%\Quarvelin\Updates; empty when LOCALAPPDATA is not set or
// is not an absolute path (a drive's root folder or a share).
std::wstring UpdatesFolderPath();
// "X:\..." or "\\server\..." (either slash): not relative to the current
// folder or drive.
bool IsAbsoluteFolderPath(std::wstring_view path);
// "QuarvelinSetup-<version>.exe"
std::wstring StagedInstallerName(const FourPartVersion& version);

struct StagedUpdate {
  std::wstring InstallerPath;  // full path
  FourPartVersion Version;
};
// The staged update if, read again now, its signature verifies under one of
// the keys, its manifest is well-formed and newer than `running`, and the
// installer has exactly the manifest's size and SHA-256. Expiry is not
// checked again: the manifest was current when it was accepted, and the
// installer it names is the verified one. Nothing otherwise (the files are
// left as they are; RemoveStagedUpdate clears them).
// Which versions count: above the running one (to install an update), or
// not below it (to finish an install that was cut short after the new
// program was already in place: the installer then installs its own version
// again).
enum class StagedVersionRule { NewerThanRunning, NotOlderThanRunning };
std::optional<StagedUpdate> FindVerifiedStagedUpdate(const std::wstring& folder,
                                                     std::span<const UpdatePublicKey> keys,
                                                     const FourPartVersion& running,
                                                     StagedVersionRule rule = StagedVersionRule::NewerThanRunning);

// Removes everything the updater keeps in the folder: the manifest, its
// signature, every QuarvelinSetup-*.exe, every *.partial and the hand-off
// note. True when none of them is left.
bool RemoveStagedUpdate(const std::wstring& folder);
// Removes only the *.partial downloads a stopped run left behind.
void RemovePartialDownloads(const std::wstring& folder);

// The hand-off note ("handed-off", the version as text) the shell writes just
// before it runs the staged installer, and reads at its next start.
bool WriteHandedOffNote(const std::wstring& folder, const FourPartVersion& version);
std::optional<FourPartVersion> ReadHandedOffNote(const std::wstring& folder);
bool HandedOffNoteExists(const std::wstring& folder);

// Why a finished download is refused, or empty when it is exactly the
// manifest's size with its SHA-256. A refused download's file is removed.
std::wstring CheckDownload(const HttpsDownloadResult& download, const UpdateManifest& manifest,
                           const std::wstring& partial);
// Puts a verified download in place as the one staged update: whatever was
// staged before goes, then the installer, the signature and the manifest
// arrive in that order (so no moment shows a manifest whose installer is
// missing). On failure nothing staged is left; the reason is returned.
std::wstring StageDownload(const std::wstring& folder, const FourPartVersion& version, const std::wstring& partial,
                           std::string_view manifestBytes, std::string_view signature);

// Removes the manifest, signature, installers and hand-off note; the
// *.partial downloads too unless keepPartials.
bool RemoveStagedFiles(const std::wstring& folder, bool keepPartials);

// Small helpers the update check shares.
// The whole file when it is at most maxBytes long.
std::optional<std::string> ReadSmallFile(const std::wstring& path, std::size_t maxBytes);
std::optional<std::uint64_t> FileSize(const std::wstring& path);
// The folder and every missing folder above it; true when it exists.
bool CreateFolderTree(const std::wstring& folder);
// Whether the file has exactly that size and SHA-256 (lower-case hex).
bool InstallerMatches(const std::wstring& path, std::uint64_t size, const std::string& sha256);

// Writes `bytes` to folder\name through folder\name.partial and a rename;
// true when the file is in place.
bool WriteFileThroughPartial(const std::wstring& folder, std::wstring_view name, std::string_view bytes);

}  // namespace quarvelin
