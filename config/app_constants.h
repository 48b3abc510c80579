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

inline constexpr wchar_t MainWindowClassName[] = L"QuarvelinNativeDesktopWindow";
inline constexpr wchar_t OverlayWindowClassName[] = L"QuarvelinNativeDesktopOverlay";
inline constexpr int AppIconResourceId = 101;
inline constexpr int InitialWindowWidth = 1024;
inline constexpr int InitialWindowHeight = 720;
inline constexpr int OverlayIconSize = 96;

inline constexpr wchar_t AppIconFileName[] = L"app_icon.png";
inline constexpr wchar_t LogoFileName[] = L"tavrilo_logo.png";

// Web messages posted by the embedded pages.
inline constexpr std::wstring_view StartGameMessage = L"startGame";
inline constexpr std::wstring_view RetryMessage = L"retry";

}  // namespace quarvelin
