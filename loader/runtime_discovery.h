// Finds the runtime's client library: a fixed runtime folder, or an installed
// runtime of at least MinimumRuntimeVersion, channel by channel.
#pragma once

#include <windows.h>

#include <string>

#include "loader/loader_settings.h"

namespace quarvelin {

// The client library's path below an installation folder.
inline constexpr wchar_t ClientDllRelativePath[] = L"EBWebView\\x64\\EmbeddedBrowserWebView.dll";

// On success returns S_OK and sets |clientPath|; on failure |clientPath| is
// left untouched.
[[nodiscard]] HRESULT ResolveFixedRuntime(const std::wstring& folder, std::wstring& clientPath);
[[nodiscard]] HRESULT FindInstalledRuntime(const LoaderSettings& settings, std::wstring& clientPath);

}  // namespace quarvelin
