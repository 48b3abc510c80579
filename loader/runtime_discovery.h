// Finds the runtime's client library: a fixed runtime folder, or an installed
// runtime of at least MinimumRuntimeVersion, channel by channel.
#pragma once

#include <windows.h>

#include <string>

#include "loader/loader_settings.h"
#include "loader/runtime_version.h"

namespace quarvelin {

// The client library's path below an installation folder.
inline constexpr wchar_t ClientDllRelativePath[] = L"EBWebView\\x64\\EmbeddedBrowserWebView.dll";

// On success returns S_OK and sets |clientPath|; on failure |clientPath| is
// left untouched.
[[nodiscard]] HRESULT ResolveFixedRuntime(const std::wstring& folder, std::wstring& clientPath);
[[nodiscard]] HRESULT FindInstalledRuntime(const LoaderSettings& settings, std::wstring& clientPath);

// The steps of the search; each sets |clientPath| only when it succeeds.
// A drive-letter folder such as C:\rt or a UNC folder such as \\server\share
// is used as it is; anything else is placed in the executable's directory.
bool IsAbsoluteRuntimeFolder(const std::wstring& folder);
// The client library below |folder| exists and can be opened for execution.
[[nodiscard]] bool CheckClientDll(const std::wstring& folder, std::wstring& clientPath);
// At least MinimumRuntimeVersion, and CheckClientDll.
[[nodiscard]] bool AcceptInstallation(const RuntimeVersion& version, const std::wstring& folder,
                                      std::wstring& clientPath);
// One update-service registration (32-bit registry view) under |root|.
[[nodiscard]] bool ReadChannelRegistration(const wchar_t* keyPath, bool edgeView, HKEY root,
                                           std::wstring& clientPath);

}  // namespace quarvelin
