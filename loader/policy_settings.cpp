/*
 * Reads each row of the loader's settings table into LoaderSettings. A variable in the environment
 * settles the row; otherwise the policy registry is read, machine hive before user hive, trying
 * the application's user model ID, then the executable's file name, then "*" where the row's
 * WildcardUse allows it. A PolicyLookupState shared across rows computes both value names once,
 * and after the policy root is found in neither hive it stops all later registry lookups.
 * ApplyChannelOptions fills only channel settings whose Set flags are still false, so it acts as
 * the last source when called after the rows.
 */
#include "loader/policy_settings.h"

#include <wrl/client.h>

#include "loader/app_user_model_id.h"
#include "base/environment_variable.h"
#include "loader/release_channel_list.h"
#include "loader/wide_to_int.h"
#include "webview/webview_interfaces.h"

namespace quarvelin {

namespace {

void ApplyText(const LoaderSettingRow& row, const std::wstring& text, LoaderSettings& settings) {
  if (row.Target == SettingTarget::BrowserExecutableFolder) settings.BrowserExecutableFolder = text;
  if (row.Target == SettingTarget::UserDataFolder) settings.UserDataFolder = text;
}

// Both Flag rows write this one field, so whichever is applied last decides. A value of 1 makes
// FindInstalledRuntime walk the channels from last to first.
void ApplyFlag(bool reverse, LoaderSettings& settings) {
  settings.ChannelSearchKind = reverse ? 1 : 0;
  settings.ChannelSearchKindSet = true;
}

bool WildcardApplies(const LoaderSettingRow& row, const LoaderSettings& settings) {
  switch (row.Wildcard) {
    case WildcardUse::Always:
      return true;
    case WildcardUse::Never:
      return false;
    case WildcardUse::UnlessEdgeView:
      return !settings.UseEdgeView;
  }
  return false;
}

// Either root may hold the policies; the key is only looked at, never kept.
bool PolicyKeyExists() {
  RegistryKey key;
  if (key.Open(HKEY_CURRENT_USER, PolicyRootKey, KEY_READ) == ERROR_SUCCESS) return true;
  return key.Open(HKEY_LOCAL_MACHINE, PolicyRootKey, KEY_READ) == ERROR_SUCCESS;
}

void WorkOutValueNames(PolicyLookupState& state) {
  if (!state.AppUserModelId) {
    std::wstring id;
    (void)GetAppUserModelId(id);  // without an ID the default value is tried
    state.AppUserModelId = std::move(id);
  }
  if (!state.ExecutableName) {
    std::wstring path;
    // A path that cannot be read also leaves an empty name, so the default value is tried again in
    // its place.
    state.ExecutableName = SUCCEEDED(GetExecutablePath(path)) ? FileNameOfPath(path) : std::wstring();
  }
}

}  // namespace

std::wstring FileNameOfPath(const std::wstring& path) {
  const std::size_t slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

void ReadLoaderSetting(const LoaderSettingRow& row, LoaderSettings& settings, PolicyLookupState& state) {
  // Any text returned, even an empty one, settles the row, and the registry is never read for it.
  if (std::optional<std::wstring> text = ReadEnvironmentVariable(row.VariableName)) {
    switch (row.Kind) {
      case SettingKind::Text:
        ApplyText(row, *text, settings);
        break;
      case SettingKind::Switch:
        // Only the exact text "1" turns the Edge view on; "true" or " 1" leave it off.
        settings.UseEdgeView = *text == L"1";
        break;
      case SettingKind::ChannelList:
        // An empty list leaves ReleaseChannelsSet false, so ApplyChannelOptions may still fill it.
        // The registry is not read for this row.
        if (!text->empty()) ParseReleaseChannelList(*text, settings);
        break;
      case SettingKind::Flag:
        ApplyFlag(WideToInt(*text) == 1, settings);
        break;
    }
    return;
  }
  // Environment-only rows stop here, and so does every row once the policy root was found missing.
  if (row.PolicyKeyName == nullptr || !state.PolicyKeyMayExist) return;
  if (!PolicyKeyExists()) {
    state.PolicyKeyMayExist = false;
    return;
  }
  // Machine policy wins: the user hive is read only when the machine hive yields no value for the
  // row.
  if (!ReadPolicySetting(HKEY_LOCAL_MACHINE, row, settings, state))
    (void)ReadPolicySetting(HKEY_CURRENT_USER, row, settings, state);
}

bool ReadPolicySetting(HKEY root, const LoaderSettingRow& row, LoaderSettings& settings, PolicyLookupState& state) {
  WorkOutValueNames(state);
  const std::wstring keyPath = std::wstring(PolicyRootKey) + row.PolicyKeyName;
  RegistryKey key;
  if (key.Open(root, keyPath.c_str(), KEY_QUERY_VALUE) != ERROR_SUCCESS) return false;
  if (ReadPolicyValue(key, state.AppUserModelId->c_str(), row, settings)) return true;
  if (ReadPolicyValue(key, state.ExecutableName->c_str(), row, settings)) return true;
  return WildcardApplies(row, settings) && ReadPolicyValue(key, L"*", row, settings);
}

bool ReadPolicyValue(const RegistryKey& key, const wchar_t* name, const LoaderSettingRow& row,
                     LoaderSettings& settings) {
  switch (row.Kind) {
    case SettingKind::Text: {
      std::wstring text;
      // An empty text still counts as found and sets the folder to empty, unlike the channel list
      // below.
      if (key.ReadPolicyText(name, text) != ERROR_SUCCESS) return false;
      ApplyText(row, text, settings);
      return true;
    }
    case SettingKind::ChannelList: {
      std::wstring text;
      if (key.ReadPolicyText(name, text) != ERROR_SUCCESS || text.empty()) return false;
      ParseReleaseChannelList(text, settings);
      return true;
    }
    case SettingKind::Flag: {
      DWORD value = 0;
      // A REG_DWORD is tried first, then a text such as "1" for a policy stored as a string.
      if (key.ReadDword(name, value) == ERROR_SUCCESS) {
        ApplyFlag(value == 1, settings);
        return true;
      }
      std::wstring text;
      if (key.ReadPolicyText(name, text) != ERROR_SUCCESS) return false;
      ApplyFlag(WideToInt(text) == 1, settings);
      return true;
    }
    case SettingKind::Switch:
      return false;
  }
  return false;
}

bool ReadEdgeViewOption(IUnknown* environmentOptions) {
  if (environmentOptions == nullptr) return false;
  Microsoft::WRL::ComPtr<IWebViewEdgeViewOptions> options;
  if (environmentOptions->QueryInterface(IID_PPV_ARGS(&options)) != S_OK || !options) return false;
  INT32 value = 0;
  return options->get_UseEdgeView(&value) == S_OK && value == 1;
}

void ApplyChannelOptions(LoaderSettings& settings) {
  if (!settings.EnvironmentOptions) return;
  if (settings.ChannelSearchKindSet && settings.ReleaseChannelsSet) return;
  Microsoft::WRL::ComPtr<IWebViewChannelOptions> options;
  if (FAILED(settings.EnvironmentOptions.As(&options)) || !options) return;
  if (!settings.ChannelSearchKindSet) {
    INT32 kind = 0;
    // Only 1 is taken; any other value leaves ChannelSearchKind and its Set flag as they are.
    if (SUCCEEDED(options->get_ChannelSearchKind(&kind)) && kind == 1) settings.ChannelSearchKind = 1;
  }
  if (!settings.ReleaseChannelsSet) {
    UINT32 channels = 0;
    // A zero mask counts as not given, so ReleaseChannelsSet stays false and every channel stays
    // allowed.
    if (SUCCEEDED(options->get_ReleaseChannels(&channels)) && channels != 0) {
      settings.ReleaseChannels = channels;
      settings.ReleaseChannelsSet = true;
    }
  }
}

}  // namespace quarvelin
