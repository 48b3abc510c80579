/*
 * Turns the caller's raw arguments into LoaderSettings, lays the policy rows over them in table
 * order, and reads the running executable's path through a bounded buffer.
 */
#include "loader/loader_settings.h"

#include "loader/policy_settings.h"

namespace quarvelin {

LoaderSettings ResolveLoaderSettings(const wchar_t* browserExecutableFolder, const wchar_t* userDataFolder,
                                     IUnknown* environmentOptions) {
  LoaderSettings settings;
  if (browserExecutableFolder != nullptr) settings.BrowserExecutableFolder = browserExecutableFolder;
  if (userDataFolder != nullptr) settings.UserDataFolder = userDataFolder;
  settings.EnvironmentOptions = environmentOptions;
  settings.UseEdgeView = ReadEdgeViewOption(environmentOptions);

  // One lookup state is shared by every row that is read.
  PolicyLookupState state;
  for (const LoaderSettingRow& row : LoaderSettingRows) {
    // The preference row is only a fallback for the search kind.
    if (row.Target == SettingTarget::ChannelSearchKind && settings.ChannelSearchKindSet) continue;
    ReadLoaderSetting(row, settings, state);
  }
  ApplyChannelOptions(settings);
  return settings;
}

HRESULT GetExecutablePath(std::wstring& path) {
  std::wstring buffer(MAX_PATH, L'\0');
  DWORD count = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  // A count equal to the buffer size together with ERROR_INSUFFICIENT_BUFFER means the path was
  // cut at MAX_PATH characters, so it is read once more into 4096 characters.
  if (count == buffer.size() && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    buffer.assign(4096, L'\0');
    count = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  }
  // After the retry, a count that still reaches the buffer size means even 4096 characters were
  // too few, and this is treated as failure; a 300-character path instead gives a count of 300 and
  // is kept.
  if (count == 0 || count >= buffer.size()) {
    // A failure must never read as success, even when no error was recorded.
    const DWORD error = GetLastError();
    return error == ERROR_SUCCESS ? E_FAIL : HResultFromWin32(error);
  }
  buffer.resize(count);
  path = std::move(buffer);
  return S_OK;
}

}  // namespace quarvelin
