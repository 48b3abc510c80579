/*
 * Keeps the updater's files in the staging folder and checks them again whenever they are read
 * back. Files are written under a .partial name and then renamed into place. StageDownload
 * replaces whatever was staged with a verified installer, then its signature, then its manifest.
 * FindVerifiedStagedUpdate re-reads those three, verifies the signature, parses the manifest,
 * compares versions and re-hashes the installer before it returns a path. The removal helpers
 * count a file that is already gone as removed.
 */
#include "update/update_staging.h"

#include <windows.h>

#include <vector>

#include "base/environment_variable.h"
#include "base/unique_any.h"
#include "base/utf_conversion.h"
#include "config/app_constants.h"
#include "update/update_cng.h"
#include "update/update_manifest.h"

namespace quarvelin {

namespace {

using UniqueFind = UniqueAny<NullHandleTraits<HANDLE, &FindClose>>;

// The largest signature file read: 64 bytes of base64 with some whitespace.
constexpr std::size_t MaxSignatureFileBytes = 4096;

// Adds a backslash only when the folder lacks one, so "C:\\X" and "C:\\X\\" both give
// "C:\\X\\name"; an empty folder yields the bare name.
std::wstring Join(const std::wstring& folder, std::wstring_view name) {
  std::wstring path = folder;
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  path += name;
  return path;
}

// Every file of the folder whose name matches the pattern (FindFirstFileW's).
std::vector<std::wstring> FilesMatching(const std::wstring& folder, const wchar_t* pattern) {
  // No match, or a folder that cannot be searched, gives an empty list; UniqueFind closes the
  // search handle on return.
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  const HANDLE first = FindFirstFileW(Join(folder, pattern).c_str(), &found);
  if (first == INVALID_HANDLE_VALUE) return names;
  const UniqueFind search(first);
  do {
    // Folders that match the pattern are skipped, so only files are ever removed through this
    // list.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.emplace_back(found.cFileName);
  } while (FindNextFileW(search.Get(), &found));
  return names;
}

// A file that is already gone counts as removed, so clearing a half-empty folder still reports
// success.
bool RemoveFile(const std::wstring& path) {
  if (DeleteFileW(path.c_str())) return true;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

std::optional<std::string> ReadSmallFile(const std::wstring& path, std::size_t maxBytes) {
  const UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size{};
  // The size is checked before anything is allocated, so an oversized file costs no memory. An
  // empty file gives an empty string.
  if (!file || !GetFileSizeEx(file.Get(), &size) || static_cast<std::uint64_t>(size.QuadPart) > maxBytes) {
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  if (!bytes.empty() && (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                         read != bytes.size())) {
    return std::nullopt;
  }
  return bytes;
}

std::optional<std::uint64_t> FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  // The two 32-bit halves joined: high 1 and low 0 give 4,294,967,296 bytes.
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool CreateFolderTree(const std::wstring& folder) {
  if (folder.empty()) return false;
  // The search starts at index 3 to step past a drive root such as "C:\\". For "C:\\A\\B" it
  // creates "C:\\A", and the last level is created below. Failures here are ignored, since most
  // levels already exist.
  for (std::size_t at = folder.find(L'\\', 3); at != std::wstring::npos; at = folder.find(L'\\', at + 1)) {
    CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
  }
  // When creation fails, the result is still true if the folder is already there as a directory.
  if (CreateDirectoryW(folder.c_str(), nullptr)) return true;
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool InstallerMatches(const std::wstring& path, std::uint64_t size, const std::string& sha256) {
  const std::optional<std::uint64_t> actual = FileSize(path);
  // The size is compared first, so a file of the wrong length is never hashed.
  if (!actual || *actual != size) return false;
  const std::optional<Sha256Bytes> digest = Sha256OfFile(path);
  return digest && Sha256Hex(*digest) == sha256;
}

bool RemoveStagedFiles(const std::wstring& folder, bool keepPartials) {
  bool clear = true;
  for (const wchar_t* name : {UpdateManifestFileName, UpdateSignatureFileName, UpdateHandedOffFileName}) {
    // The removal comes before && so that every file is tried even after one has failed; the
    // result is true only when all of them went.
    clear = RemoveFile(Join(folder, name)) && clear;
  }
  for (const std::wstring& name : FilesMatching(folder, L"QuarvelinSetup-*.exe")) {
    clear = RemoveFile(Join(folder, name)) && clear;
  }
  if (!keepPartials) {
    for (const std::wstring& name : FilesMatching(folder, L"*.partial")) clear = RemoveFile(Join(folder, name)) && clear;
  }
  return clear;
}

bool IsAbsoluteFolderPath(std::wstring_view path) {
  const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  // "C:\\x" and "C:/x" count; "C:x" is relative to the drive's current folder and does not.
  const bool drive = path.size() >= 3 && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
                     path[1] == L':' && separator(path[2]);
  // Two separators followed by a name mark a share; a third separator right away is refused.
  const bool share = path.size() >= 3 && separator(path[0]) && separator(path[1]) && !separator(path[2]);
  return drive || share;
}

std::wstring UpdatesFolderPath() {
  const std::optional<std::wstring> localAppData = ReadEnvironmentVariable(L"LOCALAPPDATA");
  // A relative or drive-relative value would put the installer the shell
  // runs in whatever folder the game was started from.
  if (!localAppData || !IsAbsoluteFolderPath(*localAppData)) return {};
  return Join(*localAppData, UpdatesFolder);
}

std::wstring StagedInstallerName(const FourPartVersion& version) {
  return std::wstring(StagedInstallerPrefix) + FormatFourPartVersionWide(version) + L".exe";
}

std::optional<StagedUpdate> FindVerifiedStagedUpdate(const std::wstring& folder,
                                                     std::span<const UpdatePublicKey> keys,
                                                     const FourPartVersion& running, StagedVersionRule rule) {
  try {
    const std::optional<std::string> manifestBytes =
        ReadSmallFile(Join(folder, UpdateManifestFileName), MaxUpdateManifestBytes);
    const std::optional<std::string> signature = ReadSmallFile(Join(folder, UpdateSignatureFileName), MaxSignatureFileBytes);
    // Either file missing or over its limit means nothing is staged.
    if (!manifestBytes || !signature) return std::nullopt;
    // The signature is checked over the exact bytes on disk before the manifest is parsed, so
    // unsigned text never reaches the parser.
    if (VerifyManifestSignature(*manifestBytes, *signature, keys).Verdict != SignatureVerdict::Verified) {
      return std::nullopt;
    }
    const ManifestParse parsed = ParseUpdateManifest(*manifestBytes);
    if (!parsed.Manifest) return std::nullopt;
    // With NotOlderThanRunning, an equal version is accepted as well.
    const bool versionFits = rule == StagedVersionRule::NewerThanRunning ? parsed.Manifest->Version > running
                                                                         : parsed.Manifest->Version >= running;
    if (!versionFits) return std::nullopt;
    // The installer's path comes from the signed version, not from whatever QuarvelinSetup-*.exe
    // files the folder holds.
    StagedUpdate staged{Join(folder, StagedInstallerName(parsed.Manifest->Version)), parsed.Manifest->Version};
    if (!InstallerMatches(staged.InstallerPath, parsed.Manifest->Size, parsed.Manifest->Sha256)) return std::nullopt;
    return staged;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool RemoveStagedUpdate(const std::wstring& folder) { return RemoveStagedFiles(folder, false); }

void RemovePartialDownloads(const std::wstring& folder) {
  // Failures are ignored; the next cleanup tries again.
  for (const std::wstring& name : FilesMatching(folder, L"*.partial")) RemoveFile(Join(folder, name));
}

bool WriteFileThroughPartial(const std::wstring& folder, std::wstring_view name, std::string_view bytes) {
  const std::wstring target = Join(folder, name);
  const std::wstring partial = target + PartialDownloadSuffix;
  {
    // Share mode 0 keeps others from opening the file while it is written. The block closes the
    // handle before the rename below.
    const UniqueFile file(
        CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    // Empty bytes skip WriteFile but still leave an empty file to rename.
    const bool whole = bytes.empty() || (WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()),
                                                   &written, nullptr) &&
                                         written == bytes.size());
    // The data is flushed before the rename, so the target name never points at contents that are
    // not yet on disk.
    if (!whole || !FlushFileBuffers(file.Get())) {
      DeleteFileW(partial.c_str());
      return false;
    }
  }
  if (!MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(partial.c_str());
    return false;
  }
  return true;
}

std::wstring CheckDownload(const HttpsDownloadResult& download, const UpdateManifest& manifest,
                           const std::wstring& partial) {
  std::wstring failure;
  // An over-size stop is kept out of this branch even when it carries an error, so it gets its own
  // message below.
  if (download.Status != 200 || (download.Error != 0 && !download.OverSize)) {
    failure = L"the installer could not be downloaded: " + DescribeHttpsFailure(download.Status, download.Error) +
              (download.Bytes > 0 ? L" after " + std::to_wstring(download.Bytes) + L" bytes" : L"");
  } else if (download.OverSize) {
    failure = L"the download is larger than the manifest's size of " + std::to_wstring(manifest.Size) + L" bytes";
  } else if (download.Bytes != manifest.Size) {
    // For example, 500 bytes received against a size of 1000 gives "the download ended after 500
    // of 1000 bytes".
    failure = L"the download ended after " + std::to_wstring(download.Bytes) + L" of " + std::to_wstring(manifest.Size) +
              L" bytes";
  } else if (!download.Sha256 || Sha256Hex(*download.Sha256) != manifest.Sha256) {
    failure = L"the download's SHA-256 does not match the manifest's";
  }
  if (!failure.empty()) DeleteFileW(partial.c_str());
  return failure;
}

std::wstring StageDownload(const std::wstring& folder, const FourPartVersion& version, const std::wstring& partial,
                           std::string_view manifestBytes, std::string_view signature) {
  const std::wstring target = Join(folder, StagedInstallerName(version));
  // The old staging goes first, but the .partial files are kept, because the download about to be
  // moved is one of them.
  RemoveStagedFiles(folder, true);
  if (!MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
      !WriteFileThroughPartial(folder, UpdateSignatureFileName, signature) ||
      !WriteFileThroughPartial(folder, UpdateManifestFileName, manifestBytes)) {
    // The error is taken at once, before DeleteFileW and the cleanup overwrite it.
    const DWORD error = GetLastError();
    DeleteFileW(partial.c_str());
    RemoveStagedFiles(folder, false);
    return L"the verified download could not be staged in " + folder + L" (error " + std::to_wstring(error) + L")";
  }
  return {};
}

bool WriteHandedOffNote(const std::wstring& folder, const FourPartVersion& version) {
  // The folder may not exist yet at hand-off, so it is created first.
  return CreateFolderTree(folder) && WriteFileThroughPartial(folder, UpdateHandedOffFileName, FormatFourPartVersion(version));
}

std::optional<FourPartVersion> ReadHandedOffNote(const std::wstring& folder) {
  // Sixty-four bytes is ample for a four-part version, plus a line end.
  const std::optional<std::string> text = ReadSmallFile(Join(folder, UpdateHandedOffFileName), 64);
  if (!text) return std::nullopt;
  std::string_view version(*text);
  // Trailing line ends and spaces are trimmed, so a note saved with a newline still parses.
  while (!version.empty() && (version.back() == '\n' || version.back() == '\r' || version.back() == ' ')) {
    version.remove_suffix(1);
  }
  return ParseFourPartVersion(version);
}

bool HandedOffNoteExists(const std::wstring& folder) {
  // Any entry with this name counts, a folder included.
  return GetFileAttributesW(Join(folder, UpdateHandedOffFileName).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace quarvelin
