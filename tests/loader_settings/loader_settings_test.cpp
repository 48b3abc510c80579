// Settling the loader's settings under Wine's real environment and registry:
// which source wins, which policy value names apply, and how each kind of
// value is read.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "loader/app_user_model_id.h"
#include "base/environment_variable.h"
#include "loader/loader_settings.h"
#include "loader/policy_settings.h"
#include "loader_settings/fake_environment_options.h"
#include "loader_settings/loader_test_support.h"

namespace quarvelin {
namespace {

using testing::FakeEnvironmentOptions;
using testing::FakeOptionsPlan;

// Each setting has its own subkey under this path in both HKLM and HKCU, and the value names
// inside it say whom a value applies to.
constexpr wchar_t PolicyKeyPath[] = L"Software\\Policies\\Microsoft\\Edge\\WebView2";
// Fake application user model ID; NameOf also uses it as the value name for
// ValueName::AppUserModelId.
constexpr wchar_t TestAppUserModelId[] = L"Quarvelin.Desktop.Tests";

enum class Root { Machine, User };
// Which value name a policy value is stored under.
enum class ValueName { AppUserModelId, Executable, Everyone, Default };

// One registry value to write: root, setting subkey, whom it names, type and data. Write uses
// Dword only when Type is REG_DWORD and Text otherwise.
struct PolicyValue {
  Root Where;
  const wchar_t* Key;  // policy key name, e.g. L"ReleaseChannels"
  ValueName Name;
  DWORD Type = REG_SZ;
  std::wstring Text;  // REG_SZ data (with a terminator) or raw bytes for other types
  // REG_DWORD data; ignored for any other type.
  DWORD Dword = 0;
};

// Text builds a REG_SZ value and Dword a REG_DWORD one for the case tables.
PolicyValue Text(Root where, const wchar_t* key, ValueName name, std::wstring text) {
  return {where, key, name, REG_SZ, std::move(text), 0};
}
PolicyValue Dword(Root where, const wchar_t* key, ValueName name, DWORD value) {
  return {where, key, name, REG_DWORD, {}, value};
}

// What ResolveLoaderSettings should settle. A nullopt folder means no source gave one, and each
// Set flag separates a value from a source from the default of 0.
struct Expected {
  std::optional<std::wstring> BrowserExecutableFolder{};
  std::optional<std::wstring> UserDataFolder{};
  bool UseEdgeView = false;
  int ChannelSearchKind = 0;
  // Stays false when the kind came only from the options object, as in
  // OptionsFillWhatNothingElseSet, where the kind is 1 but unset.
  bool ChannelSearchKindSet = false;
  bool ReleaseChannelsSet = false;
  std::uint32_t ReleaseChannels = 0;
};

struct SettingsCase {
  const char* Name;
  // An empty text sets the variable to the empty string, which the loader treats unlike an absent
  // variable.
  std::vector<std::pair<const wchar_t*, std::wstring>> Variables{};
  std::vector<PolicyValue> Policies{};
  const wchar_t* FolderArgument = nullptr;
  const wchar_t* UserDataArgument = nullptr;
  // Turned into a FakeEnvironmentOptions object only when Present is true.
  FakeOptionsPlan Options{};
  // When true, the fake packaged ID is TestAppUserModelId; otherwise there is no ID.
  bool HasAppUserModelId = false;
  Expected Result{};
};

// Lets gtest print a case by its name rather than its bytes.
std::ostream& operator<<(std::ostream& out, const SettingsCase& c) { return out << c.Name; }

// Every variable the loader reads; the fixture clears all six so the host environment cannot leak
// into a case.
constexpr std::array<const wchar_t*, 6> LoaderVariables{
    L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"WEBVIEW2_USER_DATA_FOLDER",    L"WEBVIEW2_USE_EDGE_VIEW",
    L"WEBVIEW2_RELEASE_CHANNELS",          L"WEBVIEW2_CHANNEL_SEARCH_KIND", L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE"};

// A clean slate: none of the loader's variables, no policy keys, and fake
// application user model ID functions (none by default).
class LoaderSettingsFixture : public ::testing::Test {
 protected:
  // Clears each loader variable through a scoped object kept until the fixture is destroyed,
  // empties the fake IDs, and records the running executable's file name for use as a value name.
  LoaderSettingsFixture() {
    for (const wchar_t* name : LoaderVariables)
      clearedVariables_.push_back(std::make_unique<testing::ScopedEnvironmentVariable>(name, std::nullopt));
    // FakeIds() returns storage that tests assign to, so it is emptied here and no earlier case's
    // ID remains.
    testing::FakeIds() = {};
    std::wstring path;
    EXPECT_EQ(GetExecutablePath(path), S_OK);
    executableName_ = FileNameOfPath(path);
  }

  // The Default case gives the empty name, which is the key's default value; the final return only
  // covers values outside the enum.
  std::wstring NameOf(ValueName name) const {
    switch (name) {
      case ValueName::AppUserModelId:
        return TestAppUserModelId;
      case ValueName::Executable:
        return executableName_;
      case ValueName::Everyone:
        return L"*";
      case ValueName::Default:
        return L"";
    }
    return L"";
  }

  // Writes under root\PolicyKeyPath\Key; a REG_DWORD is written as its four raw bytes, anything
  // else as text through WriteRegistryText.
  void Write(const PolicyValue& value) {
    const HKEY root = value.Where == Root::Machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    const std::wstring key = std::wstring(PolicyKeyPath) + L"\\" + value.Key;
    const std::wstring name = NameOf(value.Name);
    if (value.Type == REG_DWORD) {
      testing::WriteRegistryValue(root, key, 0, name.c_str(), REG_DWORD, &value.Dword, sizeof(value.Dword));
    } else {
      testing::WriteRegistryText(root, key, 0, name.c_str(), value.Text);
    }
  }

  std::wstring executableName_;
  // Owning pointers, so the vector never has to move the scoped variables as it grows.
  std::vector<std::unique_ptr<testing::ScopedEnvironmentVariable>> clearedVariables_;
  testing::ScopedRegistryPath machinePolicies_{HKEY_LOCAL_MACHINE, PolicyKeyPath, 0};
  testing::ScopedRegistryPath userPolicies_{HKEY_CURRENT_USER, PolicyKeyPath, 0};
  // The two application user model ID lookups go to the fakes, which read FakeIds; the remaining
  // three entries are null.
  ScopedSystemFunctionsOverride fakeSystem_{SystemFunctions{&testing::FakeGetCurrentApplicationUserModelId,
                                                            &testing::FakeGetCurrentProcessExplicitAppUserModelId,
                                                            nullptr, nullptr, nullptr}};
};

class SettingsPrecedenceTest : public LoaderSettingsFixture, public ::testing::WithParamInterface<SettingsCase> {};

// Sets the case's variables and policies, builds options only when Present, resolves, and compares
// each field, including that the settings keep the very options pointer passed in.
TEST_P(SettingsPrecedenceTest, SettlesTheExpectedSettings) {
  const SettingsCase& c = GetParam();
  // Only the packaged ID is faked here; the explicit one is tested on its own below.
  if (c.HasAppUserModelId) testing::FakeIds().Packaged = TestAppUserModelId;
  // Local, so these variables are dropped at the end of the case while the fixture's cleared ones
  // remain.
  std::vector<std::unique_ptr<testing::ScopedEnvironmentVariable>> variables;
  for (const auto& [name, text] : c.Variables)
    variables.push_back(std::make_unique<testing::ScopedEnvironmentVariable>(name, text));
  for (const PolicyValue& value : c.Policies) Write(value);
  const Microsoft::WRL::ComPtr<FakeEnvironmentOptions> options =
      c.Options.Present ? MakeComObject<FakeEnvironmentOptions>(c.Options) : nullptr;

  // Null arguments mean not given; L"" means given and empty.
  const LoaderSettings settings =
      ResolveLoaderSettings(c.FolderArgument, c.UserDataArgument, options ? options->Unknown() : nullptr);

  EXPECT_EQ(settings.BrowserExecutableFolder, c.Result.BrowserExecutableFolder);
  EXPECT_EQ(settings.UserDataFolder, c.Result.UserDataFolder);
  EXPECT_EQ(settings.UseEdgeView, c.Result.UseEdgeView);
  EXPECT_EQ(settings.ChannelSearchKind, c.Result.ChannelSearchKind);
  EXPECT_EQ(settings.ChannelSearchKindSet, c.Result.ChannelSearchKindSet);
  EXPECT_EQ(settings.ReleaseChannelsSet, c.Result.ReleaseChannelsSet);
  EXPECT_EQ(settings.ReleaseChannels, c.Result.ReleaseChannels);
  EXPECT_EQ(settings.EnvironmentOptions.Get(), options ? options->Unknown() : nullptr);
}

constexpr Root M = Root::Machine;
constexpr Root U = Root::User;
constexpr ValueName Aumid = ValueName::AppUserModelId;
constexpr ValueName Exe = ValueName::Executable;
constexpr ValueName Star = ValueName::Everyone;
constexpr ValueName Unnamed = ValueName::Default;
// Names of the setting subkeys under PolicyKeyPath, one per setting.
constexpr wchar_t Folder[] = L"BrowserExecutableFolder";
constexpr wchar_t UserData[] = L"UserDataFolder";
constexpr wchar_t Channels[] = L"ReleaseChannels";
constexpr wchar_t SearchKind[] = L"ChannelSearchKind";
constexpr wchar_t Preference[] = L"ReleaseChannelPreference";
// 260 characters, one more than the longest text a policy may hold; Longest at 259 is read whole,
// as the MalformedValues rows show.
const std::wstring TooLong(260, L'x');
const std::wstring Longest(259, L'x');

// Options offering only the Edge-view interface, whose getter reports value with result.
FakeOptionsPlan EdgeViewOptions(INT32 value, HRESULT result = S_OK) {
  FakeOptionsPlan plan;
  plan.Present = true;
  plan.EdgeView = value;
  plan.EdgeViewResult = result;
  return plan;
}

// Options offering only the channel interface; both getters return result, with kind and channels
// as their values.
FakeOptionsPlan ChannelOptions(INT32 kind, UINT32 channels, HRESULT result = S_OK) {
  FakeOptionsPlan plan;
  plan.Present = true;
  plan.OfferChannels = true;
  plan.ChannelSearchKind = kind;
  plan.ReleaseChannels = channels;
  plan.ChannelResult = result;
  return plan;
}

// For both folders, a set variable, even an empty one, beats policy, which beats the argument.
// Machine policy is searched fully before user policy. With an ID the names tried are ID,
// executable, then *; without one the unnamed default comes first, then executable, then *. The
// user data folder never takes *, and an empty policy text still counts.
const SettingsCase SourceCases[] = {
    {.Name = "NothingConfiguredGivesDefaults"},
    {.Name = "ArgumentsKeptAbsentAndEmptyDistinct", .FolderArgument = L"C:\\arg", .UserDataArgument = L"",
     .Result = {.BrowserExecutableFolder = L"C:\\arg", .UserDataFolder = L""}},
    {.Name = "EmptyFolderVariableReplacesArgument",
     .Variables = {{L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L""}},
     .FolderArgument = L"C:\\arg",
     .Result = {.BrowserExecutableFolder = L""}},
    {.Name = "PolicyBeatsArgument", .Policies = {Text(M, Folder, Exe, L"C:\\policy")}, .FolderArgument = L"C:\\arg",
     .Result = {.BrowserExecutableFolder = L"C:\\policy"}},
    {.Name = "VariableBeatsPolicy",
     .Variables = {{L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"C:\\env"}},
     .Policies = {Text(M, Folder, Exe, L"C:\\policy")},
     .FolderArgument = L"C:\\arg",
     .Result = {.BrowserExecutableFolder = L"C:\\env"}},
    {.Name = "EmptyPolicyTextReplacesArgument", .Policies = {Text(U, Folder, Exe, L"")}, .FolderArgument = L"C:\\arg",
     .Result = {.BrowserExecutableFolder = L""}},
    {.Name = "MachineBeatsUser",
     .Policies = {Text(U, Folder, Exe, L"C:\\user"), Text(M, Folder, Exe, L"C:\\machine")},
     .Result = {.BrowserExecutableFolder = L"C:\\machine"}},
    {.Name = "MachineWildcardBeatsUserExecutable",
     .Policies = {Text(U, Folder, Exe, L"C:\\user"), Text(M, Folder, Star, L"C:\\machine")},
     .Result = {.BrowserExecutableFolder = L"C:\\machine"}},
    {.Name = "UserUsedWithoutMachine", .Policies = {Text(U, UserData, Exe, L"C:\\data")},
     .Result = {.UserDataFolder = L"C:\\data"}},
    {.Name = "UserModelIdBeatsExecutable",
     .Policies = {Text(M, Folder, Star, L"C:\\star"), Text(M, Folder, Exe, L"C:\\exe"),
                  Text(M, Folder, Aumid, L"C:\\aumid")},
     .HasAppUserModelId = true,
     .Result = {.BrowserExecutableFolder = L"C:\\aumid"}},
    {.Name = "ExecutableBeatsWildcard",
     .Policies = {Text(M, Folder, Star, L"C:\\star"), Text(M, Folder, Exe, L"C:\\exe")},
     .HasAppUserModelId = true,
     .Result = {.BrowserExecutableFolder = L"C:\\exe"}},
    {.Name = "WildcardLast", .Policies = {Text(M, Folder, Star, L"C:\\star")},
     .Result = {.BrowserExecutableFolder = L"C:\\star"}},
    {.Name = "NoUserModelIdTriesDefaultValueFirst",
     .Policies = {Text(M, Folder, Exe, L"C:\\exe"), Text(M, Folder, Unnamed, L"C:\\default")},
     .Result = {.BrowserExecutableFolder = L"C:\\default"}},
    {.Name = "WithUserModelIdDefaultValueIsNoCandidate",
     .Policies = {Text(M, Folder, Unnamed, L"C:\\default"), Text(M, Folder, Star, L"C:\\star")},
     .HasAppUserModelId = true,
     .Result = {.BrowserExecutableFolder = L"C:\\star"}},
    {.Name = "UserDataFolderNeverTakesWildcard", .Policies = {Text(M, UserData, Star, L"C:\\star")},
     .UserDataArgument = L"C:\\arg",
     .Result = {.UserDataFolder = L"C:\\arg"}},
    {.Name = "UserDataFolderTakesExecutableValue", .Policies = {Text(M, UserData, Exe, L"C:\\data")},
     .UserDataArgument = L"C:\\arg",
     .Result = {.UserDataFolder = L"C:\\data"}},
    {.Name = "EmptyUserDataVariableBeatsPolicyAndArgument",
     .Variables = {{L"WEBVIEW2_USER_DATA_FOLDER", L""}},
     .Policies = {Text(M, UserData, Exe, L"C:\\data")},
     .UserDataArgument = L"C:\\arg",
     .Result = {.UserDataFolder = L""}},
};

// Edge view is on only when the variable is exactly 1, or, with no variable, when the options
// report 1 and both the interface query and the getter return exactly S_OK; any variable, even an
// empty one, overrides the options. With Edge view on, the channel settings skip the * value but
// still take named ones, and the folder still takes *.
const SettingsCase EdgeViewCases[] = {
    {.Name = "OptionsAskForEdgeView", .Options = EdgeViewOptions(1), .Result = {.UseEdgeView = true}},
    {.Name = "OptionsEdgeViewTwoIsOff", .Options = EdgeViewOptions(2)},
    {.Name = "OptionsEdgeViewNeedsExactlySOk", .Options = EdgeViewOptions(1, S_FALSE)},
    {.Name = "OptionsEdgeViewInterfaceNeedsExactlySOk",
     .Options = [] {
       // The interface query succeeds with S_FALSE while the getter returns S_OK; Edge view must
       // still stay off.
       FakeOptionsPlan plan = EdgeViewOptions(1);
       plan.EdgeViewQueryResult = S_FALSE;
       return plan;
     }()},
    {.Name = "VariableOneTurnsEdgeViewOn", .Variables = {{L"WEBVIEW2_USE_EDGE_VIEW", L"1"}},
     .Result = {.UseEdgeView = true}},
    {.Name = "VariableTrueTurnsEdgeViewOff", .Variables = {{L"WEBVIEW2_USE_EDGE_VIEW", L"true"}},
     .Options = EdgeViewOptions(1)},
    {.Name = "EmptyVariableTurnsEdgeViewOff", .Variables = {{L"WEBVIEW2_USE_EDGE_VIEW", L""}},
     .Options = EdgeViewOptions(1)},
    {.Name = "VariableOneWithBlankIsOff", .Variables = {{L"WEBVIEW2_USE_EDGE_VIEW", L" 1"}}},
    {.Name = "ChannelRowsIgnoreWildcardWithEdgeView",
     .Variables = {{L"WEBVIEW2_USE_EDGE_VIEW", L"1"}},
     .Policies = {Text(M, Channels, Star, L"2"), Dword(M, SearchKind, Star, 1), Dword(M, Preference, Star, 1),
                  Text(M, Folder, Star, L"C:\\star")},
     .Result = {.BrowserExecutableFolder = L"C:\\star", .UseEdgeView = true}},
    {.Name = "ChannelRowsTakeWildcardWithoutEdgeView",
     .Policies = {Text(M, Channels, Star, L"2"), Dword(M, SearchKind, Star, 1)},
     .Result = {.ChannelSearchKind = 1, .ChannelSearchKindSet = true, .ReleaseChannelsSet = true,
                .ReleaseChannels = 0b100}},
    {.Name = "ChannelRowsTakeNamedValuesWithEdgeView",
     .Policies = {Text(M, Channels, Exe, L"2"), Dword(U, Preference, Exe, 1)},
     .Options = EdgeViewOptions(1),
     .Result = {.UseEdgeView = true, .ChannelSearchKind = 1, .ChannelSearchKindSet = true,
                .ReleaseChannelsSet = true, .ReleaseChannels = 0b100}},
};

// Release channels are a comma list of bit numbers: 0,2 sets bits 0 and 2, giving 0b101, and empty
// items are skipped. An empty variable blocks policy and leaves channels unset, while an empty
// policy list counts as not found. Search kind takes the leading integer of its text, skipping
// blanks and ignoring trailing letters; an empty variable is 0. The preference setting is used
// only when no search kind was found, and a flag of 1 gives 1 while 2 or text without digits gives
// 0.
const SettingsCase ChannelCases[] = {
    {.Name = "VariableList", .Variables = {{L"WEBVIEW2_RELEASE_CHANNELS", L"0,2"}},
     .Result = {.ReleaseChannelsSet = true, .ReleaseChannels = 0b101}},
    {.Name = "VariableLoneComma", .Variables = {{L"WEBVIEW2_RELEASE_CHANNELS", L","}},
     .Result = {.ReleaseChannelsSet = true, .ReleaseChannels = 0}},
    {.Name = "EmptyVariableBlocksPolicy", .Variables = {{L"WEBVIEW2_RELEASE_CHANNELS", L""}},
     .Policies = {Text(M, Channels, Exe, L"2")}},
    {.Name = "PolicyList", .Policies = {Text(U, Channels, Exe, L"1,")},
     .Result = {.ReleaseChannelsSet = true, .ReleaseChannels = 0b10}},
    {.Name = "EmptyPolicyListIsNotFound", .Policies = {Text(M, Channels, Exe, L""), Text(M, Channels, Star, L"3")},
     .Result = {.ReleaseChannelsSet = true, .ReleaseChannels = 0b1000}},
    {.Name = "SearchKindVariableOne", .Variables = {{L"WEBVIEW2_CHANNEL_SEARCH_KIND", L"1"}},
     .Result = {.ChannelSearchKind = 1, .ChannelSearchKindSet = true}},
    {.Name = "SearchKindVariableLeadingBlank", .Variables = {{L"WEBVIEW2_CHANNEL_SEARCH_KIND", L" 1"}},
     .Result = {.ChannelSearchKind = 1, .ChannelSearchKindSet = true}},
    {.Name = "SearchKindVariableTrailingLetters", .Variables = {{L"WEBVIEW2_CHANNEL_SEARCH_KIND", L"1st"}},
     .Result = {.ChannelSearchKind = 1, .ChannelSearchKindSet = true}},
    {.Name = "SearchKindZeroStopsPreference",
     .Variables = {{L"WEBVIEW2_CHANNEL_SEARCH_KIND", L"0"}, {L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"1"}},
     .Result = {.ChannelSearchKind = 0, .ChannelSearchKindSet = true}},
    {.Name = "PreferenceVariableUsedWithoutSearchKind",
     .Variables = {{L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"1"}},
     .Result = {.ChannelSearchKind = 1, .ChannelSearchKindSet = true}},
    {.Name = "SearchKindPolicyStopsPreference",
     .Policies = {Dword(M, SearchKind, Exe, 0), Dword(M, Preference, Exe, 1)},
     .Result = {.ChannelSearchKind = 0, .ChannelSearchKindSet = true}},
    {.Name = "PreferencePolicyUsedWithoutSearchKind", .Policies = {Dword(U, Preference, Exe, 1)},
     .Result = {.ChannelSearchKind = 1, .ChannelSearchKindSet = true}},
    {.Name = "FlagDwordOne", .Policies = {Dword(M, SearchKind, Exe, 1)},
     .Result = {.ChannelSearchKind = 1, .ChannelSearchKindSet = true}},
    {.Name = "FlagDwordTwoIsStableFirst", .Policies = {Dword(M, SearchKind, Exe, 2)},
     .Result = {.ChannelSearchKind = 0, .ChannelSearchKindSet = true}},
    {.Name = "FlagStringOne", .Policies = {Text(M, SearchKind, Exe, L"1")},
     .Result = {.ChannelSearchKind = 1, .ChannelSearchKindSet = true}},
    {.Name = "FlagStringWithLetters", .Policies = {Text(M, SearchKind, Exe, L" 1 please")},
     .Result = {.ChannelSearchKind = 1, .ChannelSearchKindSet = true}},
    {.Name = "FlagStringWithoutDigitsIsStableFirst", .Policies = {Text(M, SearchKind, Exe, L"reverse")},
     .Result = {.ChannelSearchKind = 0, .ChannelSearchKindSet = true}},
    {.Name = "OptionsFillWhatNothingElseSet", .Options = ChannelOptions(1, 0b110),
     .Result = {.ChannelSearchKind = 1, .ReleaseChannelsSet = true, .ReleaseChannels = 0b110}},
    {.Name = "OptionsZeroChannelsIgnored", .Options = ChannelOptions(2, 0)},
    {.Name = "OptionsFailureIgnored", .Options = ChannelOptions(1, 0b110, E_FAIL)},
    // Any success code counts for the channel settings, unlike the Edge-view switch.
    {.Name = "OptionsSuccessOtherThanSOkCounts", .Options = ChannelOptions(1, 0b110, S_FALSE),
     .Result = {.ChannelSearchKind = 1, .ReleaseChannelsSet = true, .ReleaseChannels = 0b110}},
    {.Name = "OptionsFillSearchKindWhenOnlyChannelsSet",
     .Variables = {{L"WEBVIEW2_RELEASE_CHANNELS", L"1"}},
     .Options = ChannelOptions(1, 0b110),
     .Result = {.ChannelSearchKind = 1, .ReleaseChannelsSet = true, .ReleaseChannels = 0b10}},
    {.Name = "EmptySearchKindVariableIsStableFirstAndStopsPreference",
     .Variables = {{L"WEBVIEW2_CHANNEL_SEARCH_KIND", L""}, {L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"1"}},
     .Policies = {Dword(M, Preference, Exe, 1)},
     .Result = {.ChannelSearchKind = 0, .ChannelSearchKindSet = true}},
    {.Name = "VariablesBeatOptions",
     .Variables = {{L"WEBVIEW2_RELEASE_CHANNELS", L"1"}, {L"WEBVIEW2_CHANNEL_SEARCH_KIND", L"0"}},
     .Options = ChannelOptions(1, 0b110),
     .Result = {.ChannelSearchKind = 0, .ChannelSearchKindSet = true, .ReleaseChannelsSet = true,
                .ReleaseChannels = 0b10}},
    {.Name = "PolicyBeatsOptions", .Policies = {Dword(M, SearchKind, Exe, 0)}, .Options = ChannelOptions(1, 0b110),
     .Result = {.ChannelSearchKind = 0, .ChannelSearchKindSet = true, .ReleaseChannelsSet = true,
                .ReleaseChannels = 0b110}},
};

// Values that are not what a policy should hold are passed over, and the next
// candidate name is tried.
const SettingsCase MalformedValueCases[] = {
    {.Name = "TextPolicyOfDwordTypeSkipped",
     .Policies = {Dword(M, Folder, Exe, 7), Text(M, Folder, Star, L"C:\\star")},
     .Result = {.BrowserExecutableFolder = L"C:\\star"}},
    {.Name = "TextTooLongSkipped", .Policies = {Text(M, Folder, Exe, TooLong), Text(M, Folder, Star, L"C:\\star")},
     .Result = {.BrowserExecutableFolder = L"C:\\star"}},
    {.Name = "LongestTextRead", .Policies = {Text(M, Folder, Exe, Longest)},
     .Result = {.BrowserExecutableFolder = Longest}},
    {.Name = "ChannelListTooLongSkipped",
     .Policies = {Text(M, Channels, Exe, L"1" + std::wstring(300, L',')), Text(M, Channels, Star, L"2")},
     .Result = {.ReleaseChannelsSet = true, .ReleaseChannels = 0b100}},
};

// Each row's Name becomes the test name, so names must be unique within a suite and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sources, SettingsPrecedenceTest, ::testing::ValuesIn(SourceCases),
                         [](const auto& info) { return std::string(info.param.Name); });
// These rows share the same test body; the Edge-view getter is called only for rows whose plan
// sets Present, as EdgeViewOptions always does.
INSTANTIATE_TEST_SUITE_P(EdgeView, SettingsPrecedenceTest, ::testing::ValuesIn(EdgeViewCases),
                         [](const auto& info) { return std::string(info.param.Name); });
// The options object fills only what variables and policy left unset: its channels mark
// ReleaseChannelsSet, but its kind never marks ChannelSearchKindSet. Options reporting zero
// channels or a failure are ignored entirely, kind included, while any success code, S_FALSE too,
// counts.
INSTANTIATE_TEST_SUITE_P(Channels, SettingsPrecedenceTest, ::testing::ValuesIn(ChannelCases),
                         [](const auto& info) { return std::string(info.param.Name); });
// A DWORD under a text setting, text of 260 characters and a channel list of 301 characters are
// each skipped in favour of *, while 259 characters are read whole.
INSTANTIATE_TEST_SUITE_P(MalformedValues, SettingsPrecedenceTest, ::testing::ValuesIn(MalformedValueCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Raw registry data of every awkward shape under the executable's name; "*"
// holds the fallback. None may crash or read past what was stored.
struct RawValueCase {
  const char* Name;
  // Registry type written with the bytes; it need not match them.
  DWORD Type;
  // Written exactly as given, with no terminator added.
  std::vector<BYTE> Data;
  std::optional<std::wstring> Expected;  // nullopt: passed over, "*" used
};

// Lets gtest print a case by its name.
std::ostream& operator<<(std::ostream& out, const RawValueCase& c) { return out << c.Name; }

// Copies the text's code units without a terminator, then appends extra filler bytes. With 2-byte
// wchar_t, L"C:\\rt" and extra 1 give 10 bytes plus one 0x41, an odd count.
std::vector<BYTE> Bytes(const std::wstring& text, std::size_t extra = 0, BYTE filler = 0x41) {
  std::vector<BYTE> bytes(text.size() * sizeof(wchar_t));
  std::memcpy(bytes.data(), text.data(), bytes.size());
  bytes.insert(bytes.end(), extra, filler);
  return bytes;
}

class RawPolicyValueTest : public LoaderSettingsFixture, public ::testing::WithParamInterface<RawValueCase> {};

// Writes the raw bytes under the executable's name and C:\star under *, resolves with no
// arguments, and expects the case's text or, for nullopt, the * fallback.
TEST_P(RawPolicyValueTest, ReadsSafely) {
  const RawValueCase& c = GetParam();
  const std::wstring key = std::wstring(PolicyKeyPath) + L"\\BrowserExecutableFolder";
  testing::WriteRegistryValue(HKEY_LOCAL_MACHINE, key, 0, executableName_.c_str(), c.Type, c.Data.data(),
                              static_cast<DWORD>(c.Data.size()));
  // The fallback that shows whether the executable's value was passed over.
  testing::WriteRegistryText(HKEY_LOCAL_MACHINE, key, 0, L"*", L"C:\\star");

  const LoaderSettings settings = ResolveLoaderSettings(nullptr, nullptr, nullptr);

  EXPECT_EQ(settings.BrowserExecutableFolder, c.Expected.value_or(L"C:\\star"));
}

// A missing terminator is tolerated and a stray odd byte is dropped; 260 or more characters
// without a terminator are skipped; reading stops at the first terminator; binary and multi-string
// data are skipped; empty data, or a single byte, reads as an empty string.
const RawValueCase RawValueCases[] = {
    {"NoTerminator", REG_SZ, Bytes(L"C:\\rt"), L"C:\\rt"},
    {"OddByteCount", REG_SZ, Bytes(L"C:\\rt", 1), L"C:\\rt"},
    {"OddByteCountWithTerminator", REG_SZ, Bytes(std::wstring(L"C:\\rt") + L'\0', 1), L"C:\\rt"},
    {"FullBufferWithoutTerminator", REG_SZ, Bytes(std::wstring(260, L'y')), std::nullopt},
    {"OversizeWithoutTerminator", REG_SZ, Bytes(std::wstring(1000, L'y')), std::nullopt},
    {"EmbeddedTerminator", REG_SZ, Bytes(std::wstring(L"C:\\a") + L'\0' + L"tail" + L'\0'), L"C:\\a"},
    // The registry expands these into plain strings for a string read.
    {"ExpandableStringExpanded", REG_EXPAND_SZ, Bytes(std::wstring(L"C:\\rt") + L'\0'), L"C:\\rt"},
    {"Binary", REG_BINARY, Bytes(std::wstring(L"C:\\rt") + L'\0'), std::nullopt},
    {"MultiString", REG_MULTI_SZ, Bytes(std::wstring(L"C:\\rt") + L'\0' + L'\0'), std::nullopt},
    {"EmptyData", REG_SZ, {}, L""},
    {"SingleByte", REG_SZ, {0x43}, L""},
};

INSTANTIATE_TEST_SUITE_P(Shapes, RawPolicyValueTest, ::testing::ValuesIn(RawValueCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A flag value of every awkward shape under the executable's name, where "*"
// asks for stable first: only a true four-byte DWORD or a string is read.
struct RawFlagCase {
  const char* Name;
  DWORD Type;
  // Written as given, so sizes may disagree with the type.
  std::vector<BYTE> Data;
  bool Read;  // false: passed over, "*" used
};

std::ostream& operator<<(std::ostream& out, const RawFlagCase& c) { return out << c.Name; }

class RawFlagValueTest : public LoaderSettingsFixture, public ::testing::WithParamInterface<RawFlagCase> {};

// Because * holds DWORD 0, the kind is always set, and it is 1 only when the executable's value
// was read.
TEST_P(RawFlagValueTest, ReadsOnlyWholeValues) {
  const RawFlagCase& c = GetParam();
  const std::wstring key = std::wstring(PolicyKeyPath) + L"\\ChannelSearchKind";
  testing::WriteRegistryValue(HKEY_LOCAL_MACHINE, key, 0, executableName_.c_str(), c.Type, c.Data.data(),
                              static_cast<DWORD>(c.Data.size()));
  // Fallback under *: DWORD 0, which gives kind 0.
  Write(Dword(M, SearchKind, Star, 0));

  const LoaderSettings settings = ResolveLoaderSettings(nullptr, nullptr, nullptr);

  EXPECT_TRUE(settings.ChannelSearchKindSet);
  EXPECT_EQ(settings.ChannelSearchKind, c.Read ? 1 : 0);
}

// Only a REG_DWORD of exactly four bytes or a string counts; a two- or eight-byte DWORD, a QWORD
// and four binary bytes are all passed over.
const RawFlagCase RawFlagCases[] = {
    {"Dword", REG_DWORD, {1, 0, 0, 0}, true},
    {"ShortDword", REG_DWORD, {1, 0}, false},
    {"LongDword", REG_DWORD, {1, 0, 0, 0, 0, 0, 0, 0}, false},
    {"Qword", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}, false},
    {"BinaryOfDwordSize", REG_BINARY, {1, 0, 0, 0}, false},
    {"String", REG_SZ, Bytes(std::wstring(L"1") + L'\0'), true},
};

INSTANTIATE_TEST_SUITE_P(Shapes, RawFlagValueTest, ::testing::ValuesIn(RawFlagCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// With both channel settings already set by variables, neither channel getter is called, and the
// variable's channel 1 gives 0b10 instead of the options' 0b11.
TEST_F(LoaderSettingsFixture, ChannelOptionsNotAskedWhenEverythingIsSet) {
  testing::ScopedEnvironmentVariable channels(L"WEBVIEW2_RELEASE_CHANNELS", L"1");
  testing::ScopedEnvironmentVariable kind(L"WEBVIEW2_CHANNEL_SEARCH_KIND", L"1");
  const auto options = MakeComObject<FakeEnvironmentOptions>(ChannelOptions(0, 0b11));

  const LoaderSettings settings = ResolveLoaderSettings(nullptr, nullptr, options->Unknown());

  EXPECT_EQ(options->ChannelSearchKindCalls + options->ReleaseChannelsCalls, 0);
  EXPECT_EQ(settings.ReleaseChannels, 0b10u);
}

// Both option interfaces are asked for and released again; only the settings'
// own reference stays.
TEST_F(LoaderSettingsFixture, SettingsHoldTheirOwnReferenceToTheOptions) {
  // Offers both interfaces, Edge view at 1 and zero channels, so all three getters run once even
  // though the zero channels are then ignored.
  FakeOptionsPlan plan = ChannelOptions(0, 0);
  plan.EdgeView = 1;
  const auto options = MakeComObject<FakeEnvironmentOptions>(plan);
  {
    const LoaderSettings settings = ResolveLoaderSettings(nullptr, nullptr, options->Unknown());
    EXPECT_EQ(options->EdgeViewCalls, 1);
    EXPECT_EQ(options->ChannelSearchKindCalls, 1);
    EXPECT_EQ(options->ReleaseChannelsCalls, 1);
    // The test's own pointer plus the one kept in the settings' EnvironmentOptions.
    EXPECT_EQ(options->ReferenceCount(), 2u);
  }
  // Destroying the settings drops their reference, leaving only the test's.
  EXPECT_EQ(options->ReferenceCount(), 1u);
}

// Without a packaged ID, the explicit process ID is used as a value name, so its value beats the
// executable's.
TEST_F(LoaderSettingsFixture, ExplicitUserModelIdUsedWhenNotPackaged) {
  testing::FakeIds().Explicit = TestAppUserModelId;
  Write(Text(M, Folder, Exe, L"C:\\exe"));
  Write(Text(M, Folder, Aumid, L"C:\\aumid"));

  EXPECT_EQ(ResolveLoaderSettings(nullptr, nullptr, nullptr).BrowserExecutableFolder, L"C:\\aumid");
}

TEST_F(LoaderSettingsFixture, PolicyIgnoredForLaterRowsWhenNoPolicyKeyExists) {
  // Without any policy key the user-model-ID functions are never needed.
  ResolveLoaderSettings(nullptr, nullptr, nullptr);
  EXPECT_EQ(testing::FakeIds().ExplicitCalls, 0);
}

// GetAppUserModelId asks the packaged-ID function first and returns its ID even when an explicit
// one also exists.
TEST(AppUserModelIdTest, PackagedIdComesFirst) {
  testing::FakeIds() = {.Packaged = L"Packaged.App", .Explicit = L"Explicit.App"};
  // Only the two ID lookups are given; the remaining entries stay null.
  ScopedSystemFunctionsOverride fakes(SystemFunctions{&testing::FakeGetCurrentApplicationUserModelId,
                                                      &testing::FakeGetCurrentProcessExplicitAppUserModelId});
  std::wstring id;
  EXPECT_EQ(GetAppUserModelId(id), S_OK);
  EXPECT_EQ(id, L"Packaged.App");
}

// With both lookup entries null, GetAppUserModelId fails and leaves the output as it was.
TEST(AppUserModelIdTest, NeitherFunctionMeansNoId) {
  ScopedSystemFunctionsOverride fakes(SystemFunctions{});
  std::wstring id = L"untouched";
  EXPECT_EQ(GetAppUserModelId(id), static_cast<HRESULT>(0x80070490));
  EXPECT_EQ(id, L"untouched");
}

// A packaged-ID function that claims success with a length its buffer cannot
// hold; the length must not be trusted.
LONG WINAPI OverlongPackagedId(UINT32* length, PWSTR id) {
  // Writes into the caller's buffer and claims success, so only the reported length shows that the
  // result cannot be used.
  id[0] = L'X';
  *length = 1000;
  return ERROR_SUCCESS;
}

HRESULT WINAPI NullExplicitId(PWSTR* id) {
  *id = nullptr;
  return S_OK;
}

// The packaged result with the overlong length is rejected, and the explicit ID is used instead.
TEST(AppUserModelIdTest, OverlongPackagedLengthFallsBackToTheExplicitId) {
  testing::FakeIds() = {.Explicit = L"Explicit.App"};
  ScopedSystemFunctionsOverride fakes(
      SystemFunctions{&OverlongPackagedId, &testing::FakeGetCurrentProcessExplicitAppUserModelId});
  std::wstring id;
  EXPECT_EQ(GetAppUserModelId(id), S_OK);
  EXPECT_EQ(id, L"Explicit.App");
}

// An explicit lookup that succeeds with null text gives a failure, and the output is left as it
// was.
TEST(AppUserModelIdTest, ExplicitSuccessWithoutTextMeansNoId) {
  testing::FakeIds() = {};
  ScopedSystemFunctionsOverride fakes(
      SystemFunctions{&testing::FakeGetCurrentApplicationUserModelId, &NullExplicitId});
  std::wstring id = L"untouched";
  EXPECT_TRUE(FAILED(GetAppUserModelId(id)));
  EXPECT_EQ(id, L"untouched");
}

// The settings rows rely on this split, where an empty variable overrides policy but an absent one
// does not.
TEST(EnvironmentVariableTest, PresentEmptyDiffersFromAbsent) {
  testing::ScopedEnvironmentVariable empty(L"QUARVELIN_TEST_EMPTY", L"");
  testing::ScopedEnvironmentVariable absent(L"QUARVELIN_TEST_ABSENT", std::nullopt);
  EXPECT_EQ(ReadEnvironmentVariable(L"QUARVELIN_TEST_EMPTY"), std::optional<std::wstring>(L""));
  EXPECT_EQ(ReadEnvironmentVariable(L"QUARVELIN_TEST_ABSENT"), std::nullopt);
}

// A 32766-character value comes back whole, not cut short.
TEST(EnvironmentVariableTest, LongestTextReadWhole) {
  const std::wstring text(32766, L'v');
  testing::ScopedEnvironmentVariable longest(L"QUARVELIN_TEST_LONG", text);
  EXPECT_EQ(ReadEnvironmentVariable(L"QUARVELIN_TEST_LONG"), text);
}

// FileNameOfPath of the full path yields just the test binary's file name, which the settings
// tests use as a policy value name.
TEST(ExecutablePathTest, NamesTheRunningProgram) {
  std::wstring path;
  ASSERT_EQ(GetExecutablePath(path), S_OK);
  EXPECT_EQ(FileNameOfPath(path), L"loader_settings_tests.exe");
  EXPECT_NE(path.find(L'\\'), std::wstring::npos);
}

// Zero maps to S_OK, a code's low 16 bits go under 0x8007, so 0x1234ABCD gives 0x8007ABCD, and a
// value with the top bit already set, such as 0x80004005, passes through unchanged.
TEST(HResultFromWin32Test, MapsSystemErrors) {
  EXPECT_EQ(HResultFromWin32(ERROR_SUCCESS), S_OK);
  EXPECT_EQ(HResultFromWin32(ERROR_FILE_NOT_FOUND), static_cast<HRESULT>(0x80070002));
  EXPECT_EQ(HResultFromWin32(0x1234ABCD), static_cast<HRESULT>(0x8007ABCD));
  EXPECT_EQ(HResultFromWin32(0x80004005), static_cast<HRESULT>(0x80004005));
}

}  // namespace
}  // namespace quarvelin
