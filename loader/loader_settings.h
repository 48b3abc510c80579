// LoaderSettings: the effective settings of one environment creation, settled
// from the caller's arguments, the process environment, the machine and user
// policy registry and the caller's options object.
#pragma once

#include <windows.h>
#include <unknwn.h>
#include <wrl/client.h>

#include <cstdint>
#include <optional>
#include <string>

namespace quarvelin {

struct LoaderSettings {
  // Folder of a fixed runtime; absent or empty means an installed runtime is
  // searched for.
  std::optional<std::wstring> BrowserExecutableFolder;
  // Passed unchanged to the runtime's factory; absent and empty stay distinct.
  std::optional<std::wstring> UserDataFolder;
  // The caller's options object (a counted reference), or null.
  Microsoft::WRL::ComPtr<IUnknown> EnvironmentOptions;
  // 0: most stable channel first; 1: the reverse order.
  std::int32_t ChannelSearchKind = 0;
  bool UseEdgeView = false;
  bool ReleaseChannelsSet = false;
  bool ChannelSearchKindSet = false;
  // Bit n allows channel n (0 stable ... 4 internal); counts only when
  // ReleaseChannelsSet is true.
  std::uint32_t ReleaseChannels = 0;
};

// Never fails: whatever cannot be read leaves the setting as it was.
LoaderSettings ResolveLoaderSettings(const wchar_t* browserExecutableFolder, const wchar_t* userDataFolder,
                                     IUnknown* environmentOptions);

// The running executable's full path. On failure |path| is left untouched.
// Kept apart from pages' ExecutableDirectory on purpose: the loader reads at
// most 4096 characters, as its contract says; the pages grow to any length.
[[nodiscard]] HRESULT GetExecutablePath(std::wstring& path);

// A system error code as an HRESULT: e itself when e <= 0 (as a signed value),
// else 0x80070000 with the low 16 bits of e.
constexpr HRESULT HResultFromWin32(DWORD error) {
  return static_cast<LONG>(error) <= 0 ? static_cast<HRESULT>(error)
                                       : static_cast<HRESULT>((error & 0x0000FFFFu) | 0x80070000u);
}

}  // namespace quarvelin
