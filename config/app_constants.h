// The program's constants, defined once for the whole shell.
#pragma once

#include <cstdint>
#include <string_view>

#include "build_config.h"

namespace quarvelin {

// The game's https origin, without a trailing slash; a constant of the build.
inline constexpr std::wstring_view HomeUrl = QUARVELIN_HOME_URL;

// Every request under the origin is signed; the filter is the origin plus "/*".
inline constexpr std::wstring_view HomeUrlFilter = QUARVELIN_HOME_URL L"/*";

inline constexpr std::wstring_view AppTitle = L"Quarvelin";
inline constexpr std::wstring_view ThemeColor = L"#d4af37";

// #101014, opaque: the window brush, the web view's default background, the
// overlay fill and the pages' background all use it, so nothing flashes.
struct Rgba {
  std::uint8_t Red;
  std::uint8_t Green;
  std::uint8_t Blue;
  std::uint8_t Alpha;
};
inline constexpr Rgba BackgroundColour{16, 16, 20, 255};

// "#rrggbb" as an opaque colour, so native painting uses the pages' theme.
constexpr Rgba OpaqueColourFromHex(std::wstring_view hex) {
  auto nibble = [](wchar_t c) -> std::uint8_t {
    if (c >= L'0' && c <= L'9') return static_cast<std::uint8_t>(c - L'0');
    if (c >= L'a' && c <= L'f') return static_cast<std::uint8_t>(c - L'a' + 10);
    return static_cast<std::uint8_t>(c - L'A' + 10);
  };
  auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(nibble(hex[at]) * 16 + nibble(hex[at + 1])); };
  return Rgba{byte(1), byte(3), byte(5), 255};
}
inline constexpr Rgba ThemeColorRgba = OpaqueColourFromHex(ThemeColor);
static_assert(ThemeColorRgba.Red == 0xd4 && ThemeColorRgba.Green == 0xaf && ThemeColorRgba.Blue == 0x37);

inline constexpr wchar_t MainWindowClassName[] = L"QuarvelinNativeDesktopWindow";
inline constexpr wchar_t OverlayWindowClassName[] = L"QuarvelinNativeDesktopOverlay";
inline constexpr int AppIconResourceId = 101;
inline constexpr int InitialWindowWidth = 1024;
inline constexpr int InitialWindowHeight = 720;
// Where the window was when the player closed it, for the next start.
inline constexpr wchar_t WindowPlaceKey[] = L"Software\\Tavrilo\\Quarvelin";
// Held by the running shell for the user's session: a second start finds it
// taken and hands over to the running window instead.
inline constexpr wchar_t SingleInstanceMutexName[] = L"Local\\Tavrilo.Quarvelin.Desktop";
inline constexpr int OverlayIconSize = 96;
// An icon image wider or higher than this is taken as unreadable: decoding
// one of 16000 by 16000 pixels would cost gigabytes for a 96-pixel icon.
inline constexpr unsigned MaxAppIconPixels = 4096;

inline constexpr wchar_t AppIconFileName[] = L"app_icon.png";
inline constexpr wchar_t LogoFileName[] = L"tavrilo_logo.png";

// Web messages posted by the embedded pages.
inline constexpr std::wstring_view StartGameMessage = L"startGame";
inline constexpr std::wstring_view RetryMessage = L"retry";

// How long the game's load may go on under the overlay without completing (a
// server that takes the request and never answers, a script that never
// arrives) before the shell stops it and shows the error page.
inline constexpr unsigned HomeLoadDeadlineMilliseconds = 30000;

// The most a web view runtime takes through NavigateToString: 2 MiB of the
// UTF-16 text (1,048,576 code units, the terminator not counted). Longer
// content is refused with E_INVALIDARG, so a page must be built to fit. The
// build reads the number from here to check the shipped images fit
// (cmake/PageSizeCheck.cmake): keep it a plain decimal.
inline constexpr std::size_t NavigateToStringMaxBytes = 2097152;
inline constexpr std::size_t NavigateToStringMaxUnits = NavigateToStringMaxBytes / sizeof(wchar_t);

// Crash dumps: %LOCALAPPDATA%\<CrashFolder>, the newest KeptCrashDumps kept so
// that a crash loop cannot fill the disk.
inline constexpr wchar_t CrashFolder[] = L"Quarvelin\\Crashes";
inline constexpr std::size_t KeptCrashDumps = 5;
// The exception code a dump records for a C++ exception nothing caught, which
// reaches the crash handler through std::terminate with no system exception.
inline constexpr std::uint32_t UncaughtCxxExceptionCode = 0xE0517601;
// Where the next start uploads pending dumps; empty: they stay on the machine.
inline constexpr std::wstring_view CrashReportUrl = QUARVELIN_CRASH_REPORT_URL;
// A dump larger than this is never uploaded (the game server refuses it too).
inline constexpr std::uint64_t MaxCrashUploadBytes = 32ull * 1024 * 1024;
// An administrator's policy: CrashReports = 0 (DWORD) under this key, in
// HKLM or HKCU, turns uploading off.
inline constexpr wchar_t CrashReportsPolicyKey[] = L"Software\\Policies\\Tavrilo\\Quarvelin";
inline constexpr wchar_t CrashReportsPolicyValue[] = L"CrashReports";

// Updates. The manifest is looked for at UpdateUrl (a constant of the build;
// empty: off) unless an administrator's policy names another: the string
// UpdatePolicyValue under UpdatePolicyKey, HKLM first, then HKCU (empty: off).
inline constexpr std::wstring_view UpdateUrl = QUARVELIN_UPDATE_URL;
inline constexpr wchar_t UpdatePolicyKey[] = L"Software\\Policies\\Tavrilo\\Quarvelin";
inline constexpr wchar_t UpdatePolicyValue[] = L"UpdateUrl";
// The install's rollout bucket, 0..99, drawn once: a DWORD in HKCU.
inline constexpr wchar_t UpdateBucketKey[] = L"Software\\Tavrilo\\Quarvelin";
inline constexpr wchar_t UpdateBucketValue[] = L"UpdateBucket";
inline constexpr unsigned UpdateBucketCount = 100;
// %LOCALAPPDATA%\<UpdatesFolder>: at most one staged update, kept as the
// manifest and signature it was accepted under and the verified installer.
inline constexpr wchar_t UpdatesFolder[] = L"Quarvelin\\Updates";
inline constexpr wchar_t UpdateManifestFileName[] = L"update.json";
inline constexpr wchar_t UpdateSignatureFileName[] = L"update.json.sig";
inline constexpr wchar_t StagedInstallerPrefix[] = L"QuarvelinSetup-";  // + version + ".exe"
inline constexpr wchar_t PartialDownloadSuffix[] = L".partial";
// Written by the shell just before it runs the staged installer: the version.
inline constexpr wchar_t UpdateHandedOffFileName[] = L"handed-off";
// When the player closes the game, the staged update moves into this subfolder
// of the staging folder and its installer runs from there: a running
// program's file cannot be deleted, so the next start removes the folder.
inline constexpr wchar_t UpdateApplyingFolderName[] = L"Applying";
// Kept by the installer beside the programs while it replaces them; found at a
// start, it means an install was cut short.
inline constexpr wchar_t InstallIncompleteMarkerName[] = L"Quarvelin.install-incomplete";
// Held by a running installer or uninstaller.
inline constexpr wchar_t SetupMutexName[] = L"Local\\Tavrilo.Quarvelin.Setup";
// The manifest names this product; a manifest for anything else is refused.
inline constexpr std::string_view UpdateProductName = "Quarvelin";
// A manifest larger than this is refused unread: it is a few hundred bytes.
inline constexpr std::size_t MaxUpdateManifestBytes = 65536;
// The largest installer a manifest may name: far above any real one, small
// enough that a signed typo cannot ask for the whole disk.
inline constexpr std::uint64_t MaxUpdateInstallerBytes = 1024ull * 1024 * 1024;

}  // namespace quarvelin
