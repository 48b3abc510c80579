// The rows of the loader's settings table and how each is read: from its
// environment variable, else from the machine or user policy registry, with
// the caller's options object as the last source for the channel settings.
#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <string>

#include "loader/loader_settings.h"
#include "loader/registry_key.h"

namespace quarvelin {

// Every policy key lies below this one (the trailing backslash included).
inline constexpr wchar_t PolicyRootKey[] = L"Software\\Policies\\Microsoft\\Edge\\WebView2\\";

enum class SettingKind { Text, Switch, ChannelList, Flag };
enum class SettingTarget { BrowserExecutableFolder, UserDataFolder, UseEdgeView, ReleaseChannels, ChannelSearchKind };
// When a policy value named "*" (every application) is honoured.
enum class WildcardUse { Always, Never, UnlessEdgeView };

struct LoaderSettingRow {
  const wchar_t* VariableName;
  const wchar_t* PolicyKeyName;  // null: environment only
  SettingKind Kind;
  SettingTarget Target;
  WildcardUse Wildcard;
};

// In the order they are read.
inline constexpr std::array<LoaderSettingRow, 6> LoaderSettingRows{{
    {L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"BrowserExecutableFolder", SettingKind::Text,
     SettingTarget::BrowserExecutableFolder, WildcardUse::Always},
    {L"WEBVIEW2_USER_DATA_FOLDER", L"UserDataFolder", SettingKind::Text, SettingTarget::UserDataFolder,
     WildcardUse::Never},
    {L"WEBVIEW2_USE_EDGE_VIEW", nullptr, SettingKind::Switch, SettingTarget::UseEdgeView, WildcardUse::Never},
    {L"WEBVIEW2_RELEASE_CHANNELS", L"ReleaseChannels", SettingKind::ChannelList, SettingTarget::ReleaseChannels,
     WildcardUse::UnlessEdgeView},
    {L"WEBVIEW2_CHANNEL_SEARCH_KIND", L"ChannelSearchKind", SettingKind::Flag, SettingTarget::ChannelSearchKind,
     WildcardUse::UnlessEdgeView},
    {L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"ReleaseChannelPreference", SettingKind::Flag,
     SettingTarget::ChannelSearchKind, WildcardUse::UnlessEdgeView},
}};

// What one ResolveLoaderSettings call learns once and reuses across rows.
struct PolicyLookupState {
  // Until a presence test fails, the policy is consulted.
  bool PolicyKeyMayExist = true;
  // The value names that apply to this application, worked out on first use.
  std::optional<std::wstring> AppUserModelId;
  std::optional<std::wstring> ExecutableName;
};

void ReadLoaderSetting(const LoaderSettingRow& row, LoaderSettings& settings, PolicyLookupState& state);
// True when a value was found under |root| for the row.
bool ReadPolicySetting(HKEY root, const LoaderSettingRow& row, LoaderSettings& settings, PolicyLookupState& state);
bool ReadPolicyValue(const RegistryKey& key, const wchar_t* name, const LoaderSettingRow& row,
                     LoaderSettings& settings);

// The Edge-view request of the caller's options object (false without one).
bool ReadEdgeViewOption(IUnknown* environmentOptions);
// The options object's channel settings, for whatever no earlier source set.
void ApplyChannelOptions(LoaderSettings& settings);

// The text after the last backslash of |path| (the whole text without one).
std::wstring FileNameOfPath(const std::wstring& path);

}  // namespace quarvelin
