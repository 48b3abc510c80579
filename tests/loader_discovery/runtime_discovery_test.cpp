// Installed runtimes found through the update service's registrations in
// Wine's real registry (32-bit view), channel by channel.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "loader/debug_output.h"
#include "loader/runtime_channels.h"
#include "loader/runtime_discovery.h"
#include "loader/system_functions.h"
#include "loader_discovery/discovery_test_support.h"
#include "loader_settings/loader_test_support.h"

namespace quarvelin {
namespace {

// Scoped in both roots by the fixture, 32-bit view.
constexpr wchar_t UpdateServiceKey[] = L"Software\\Microsoft\\EdgeUpdate";
constexpr HRESULT FileNotFound = static_cast<HRESULT>(0x80070002);
// The single line written when no channel yields a runtime. It always comes last, after any skip
// lines.
const std::wstring NoRuntimeLine =
    L"WebView2: Failed to find an installed WebView2 runtime or non-stable Microsoft Edge installation.\n";

enum class Root { Machine, User };

HKEY RootKey(Root root) { return root == Root::Machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

// No registrations, no packaged runtimes (the platform's package functions
// are replaced by missing ones), and a temporary folder for installations.
class DiscoveryFixture : public ::testing::Test {
 protected:
  // An installation folder named after its root, channel and version, with a
  // dummy client library in it.
  std::wstring MakeInstallation(Root root, int channel, const std::wstring& version = L"120.0.2210.91") {
    // For example, <temp>\machine0\120.0.2210.91. The version is the last component because the
    // loader reads it from there. The same arguments always give the same path, which lets tests
    // recompute the expected path.
    const std::wstring folder = temp_.Path() + (root == Root::Machine ? L"\\machine" : L"\\user") +
                                std::to_wstring(channel) + L"\\" + version;
    testing::CreateDummyClientDll(folder);
    return folder;
  }

  // Writes the folder as the EBWebView value under the channel's ClientStateKey, 32-bit view.
  void Register(Root root, int channel, const std::wstring& folder) {
    testing::WriteRegistryText(RootKey(root), RuntimeChannels[static_cast<std::size_t>(channel)].ClientStateKey,
                               KEY_WOW64_32KEY, L"EBWebView", folder);
  }

  std::wstring RegisterInstallation(Root root, int channel) {
    const std::wstring folder = MakeInstallation(root, channel);
    Register(root, channel, folder);
    return folder;
  }

  testing::ScopedRegistryPath machine_{HKEY_LOCAL_MACHINE, UpdateServiceKey, KEY_WOW64_32KEY};
  testing::ScopedRegistryPath user_{HKEY_CURRENT_USER, UpdateServiceKey, KEY_WOW64_32KEY};
  // All-null functions, so the packaged lookup finds nothing and only registrations count.
  ScopedSystemFunctionsOverride noPackages_{SystemFunctions{}};
  testing::ScopedTempFolder temp_;
};

struct Registration {
  Root Where;
  int Channel;
};

// A kind of 1 searches from the highest channel down, as the reverse cases show. ReleaseChannels
// is a mask with bit n for channel n.
struct OrderCase {
  const char* Name;
  std::vector<Registration> Registered;
  int ChannelSearchKind = 0;
  std::optional<std::uint32_t> ReleaseChannels{};  // nullopt: not set
  std::optional<Registration> Winner{};              // nullopt: nothing found
};

std::ostream& operator<<(std::ostream& out, const OrderCase& c) { return out << c.Name; }

class ChannelOrderTest : public DiscoveryFixture, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(ChannelOrderTest, FindsTheFirstInOrder) {
  const OrderCase& c = GetParam();
  for (const Registration& r : c.Registered) RegisterInstallation(r.Where, r.Channel);
  LoaderSettings settings;
  settings.ChannelSearchKind = c.ChannelSearchKind;
  if (c.ReleaseChannels) {
    settings.ReleaseChannelsSet = true;
    settings.ReleaseChannels = *c.ReleaseChannels;
  }
  ScopedDebugOutputCapture capture;
  std::wstring clientPath = L"untouched";

  const HRESULT hr = FindInstalledRuntime(settings, clientPath);

  if (c.Winner) {
    EXPECT_EQ(hr, S_OK);
    // MakeInstallation recomputes the winner's folder; it rewrites the dummy library in place.
    EXPECT_EQ(clientPath, testing::ClientPathIn(MakeInstallation(c.Winner->Where, c.Winner->Channel)));
    EXPECT_TRUE(capture.Lines().empty());
  } else {
    EXPECT_EQ(hr, FileNotFound);
    EXPECT_EQ(clientPath, L"untouched");
    EXPECT_EQ(capture.Lines(), std::vector<std::wstring>{NoRuntimeLine});
  }
}

constexpr Root M = Root::Machine;
constexpr Root U = Root::User;

// Within a channel, the machine root is tried before the user root, and channel order outranks
// root. Reverse with {M0, U3, M1} gives U3. Mask 0b0110 allows channels 1 and 2, so M1 beats U2.
// Reverse under 0b0111 excludes M4 and starts at channel 2, giving U2. A mask of 0 allows nothing.
INSTANTIATE_TEST_SUITE_P(
    Orders, ChannelOrderTest,
    ::testing::Values(
        OrderCase{"MachineStableBeatsUserStable", {{U, 0}, {M, 0}}, 0, std::nullopt, Registration{M, 0}},
        OrderCase{"UserStableBeatsMachineBeta", {{M, 1}, {U, 0}}, 0, std::nullopt, Registration{U, 0}},
        OrderCase{"ReverseOrderStartsAtInternal", {{M, 0}, {U, 3}, {M, 1}}, 1, std::nullopt, Registration{U, 3}},
        OrderCase{"ReverseOrderInternalFirst", {{M, 0}, {U, 4}, {M, 3}}, 1, std::nullopt, Registration{U, 4}},
        OrderCase{"SkippedChannelsPassedOver", {{M, 0}, {M, 1}, {U, 2}}, 0, 0b0110u, Registration{M, 1}},
        OrderCase{"SkippedChannelsReverse", {{M, 0}, {M, 1}, {U, 2}, {M, 4}}, 1, 0b0111u, Registration{U, 2}},
        OrderCase{"NoChannelAllowed", {{M, 0}, {U, 1}}, 0, 0u, std::nullopt},
        OrderCase{"OnlyDisallowedRegistered", {{M, 0}}, 0, 0b0010u, std::nullopt},
        OrderCase{"NothingRegistered", {}, 0, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.Name); });

// The version is the last component of the registered folder.
struct VersionFolderCase {
  const char* Name;
  const wchar_t* Version;  // the folder's last component
  bool Accepted;
  // Whether the skip line for an incompatible version is expected before any no-runtime line.
  bool IncompatibleLine;
};

std::ostream& operator<<(std::ostream& out, const VersionFolderCase& c) { return out << c.Name; }

class RegisteredVersionTest : public DiscoveryFixture, public ::testing::WithParamInterface<VersionFolderCase> {};

TEST_P(RegisteredVersionTest, AcceptsOnlyCompatibleVersions) {
  const VersionFolderCase& c = GetParam();
  const std::wstring folder = MakeInstallation(M, 0, c.Version);
  Register(M, 0, folder);
  ScopedDebugOutputCapture capture;
  std::wstring clientPath;

  const HRESULT hr = FindInstalledRuntime(LoaderSettings{}, clientPath);

  EXPECT_EQ(hr, c.Accepted ? S_OK : FileNotFound);
  if (c.Accepted) {
    EXPECT_EQ(clientPath, testing::ClientPathIn(folder));
  }
  // Expected lines in output order: the skip line, then the no-runtime line.
  std::vector<std::wstring> expected;
  if (c.IncompatibleLine) expected.push_back(L"WebView2: skipped an incompatible version " + folder + L"\n");
  if (!c.Accepted) expected.push_back(NoRuntimeLine);
  EXPECT_EQ(capture.Lines(), expected);
}

INSTANTIATE_TEST_SUITE_P(Versions, RegisteredVersionTest,
                         ::testing::Values(VersionFolderCase{"Minimum", L"86.0.616.0", true, false},
                                           VersionFolderCase{"JustBelowMinimum", L"86.0.615.999", false, true},
                                           VersionFolderCase{"MajorOnly", L"100", true, false},
                                           VersionFolderCase{"TrailingLetters", L"120.5beta", true, false},
                                           VersionFolderCase{"OldMajorOnly", L"85", false, true},
                                           VersionFolderCase{"NoDigits", L"current", false, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The same split as a fixed runtime's lines, checked on the skip line for a rejected version.
TEST_F(DiscoveryFixture, MessageAndPiecesOfAnIncompatibleVersion) {
  const std::wstring folder = MakeInstallation(M, 0, L"86.0.615.999");
  Register(M, 0, folder);
  ScopedDebugOutputCapture capture;
  std::wstring clientPath;
  (void)FindInstalledRuntime(LoaderSettings{}, clientPath);
  // Text narrow, path wide, line feed narrow.
  ASSERT_GE(capture.Pieces().size(), 3u);
  EXPECT_FALSE(capture.Pieces()[0].Wide);
  EXPECT_EQ(capture.Pieces()[0].Text, L"WebView2: skipped an incompatible version ");
  EXPECT_TRUE(capture.Pieces()[1].Wide);
  EXPECT_EQ(capture.Pieces()[1].Text, folder);
  EXPECT_FALSE(capture.Pieces()[2].Wide);
  EXPECT_EQ(capture.Pieces()[2].Text, L"\n");
}

TEST_F(DiscoveryFixture, FolderWithoutBackslashRejectedSilently) {
  testing::WriteRegistryText(HKEY_LOCAL_MACHINE, RuntimeChannels[0].ClientStateKey, KEY_WOW64_32KEY, L"EBWebView",
                             L"120.0.0.0");
  std::wstring clientPath;
  EXPECT_FALSE(ReadChannelRegistration(RuntimeChannels[0].ClientStateKey, false, HKEY_LOCAL_MACHINE, clientPath));
}

// The machine folder exists but has no library. It is passed over without a line, and the user
// registration of the same channel wins.
TEST_F(DiscoveryFixture, MissingClientLibrarySkippedSilently) {
  const std::wstring empty = temp_.Path() + L"\\empty\\120.0.0.0";
  std::filesystem::create_directories(empty);
  Register(M, 0, empty);
  const std::wstring user = RegisterInstallation(U, 0);
  ScopedDebugOutputCapture capture;
  std::wstring clientPath;

  EXPECT_EQ(FindInstalledRuntime(LoaderSettings{}, clientPath), S_OK);
  EXPECT_EQ(clientPath, testing::ClientPathIn(user));
  EXPECT_TRUE(capture.Lines().empty());
}

// The locked machine library is reported, and the search continues to the user root of the same
// channel.
TEST_F(DiscoveryFixture, InaccessibleClientLibraryReportedAndSkipped) {
  const std::wstring machine = RegisterInstallation(M, 0);
  const std::wstring user = RegisterInstallation(U, 0);
  testing::LockedClientDll locked(machine);
  ASSERT_TRUE(locked.Held());
  ScopedDebugOutputCapture capture;
  std::wstring clientPath;

  const HRESULT hr = FindInstalledRuntime(LoaderSettings{}, clientPath);
  // Unlocked straight after the call, so the lock is seen only by the search.
  locked.Release();

  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(clientPath, testing::ClientPathIn(user));
  EXPECT_EQ(capture.Lines(),
            std::vector<std::wstring>{L"WebView2: skipped inaccessible " + testing::ClientPathIn(machine) + L"\n"});
}

class EdgeViewDiscoveryTest : public DiscoveryFixture {
 protected:
  // The client path is expected at location\pv plus the client library's relative path; pv is
  // written only when given.
  void RegisterEdge(Root root, const std::wstring& location, const std::optional<std::wstring>& version) {
    testing::WriteRegistryText(RootKey(root), EdgeBrowserClientKey, KEY_WOW64_32KEY, L"location", location);
    if (version) testing::WriteRegistryText(RootKey(root), EdgeBrowserClientKey, KEY_WOW64_32KEY, L"pv", *version);
  }
  LoaderSettings EdgeView() {
    LoaderSettings settings;
    settings.UseEdgeView = true;
    return settings;
  }
};

TEST_F(EdgeViewDiscoveryTest, StableUsesTheBrowsersLocationAndVersion) {
  const std::wstring location = temp_.Path() + L"\\Edge\\Application";
  testing::CreateDummyClientDll(location + L"\\121.0.2277.83");
  RegisterEdge(M, location, L"121.0.2277.83");
  // The runtime's own stable registration exists but is not used.
  RegisterInstallation(M, 0);  // the runtime's own stable registration is not used
  std::wstring clientPath;

  EXPECT_EQ(FindInstalledRuntime(EdgeView(), clientPath), S_OK);
  EXPECT_EQ(clientPath, testing::ClientPathIn(location + L"\\121.0.2277.83"));
}

// Without pv there is no candidate, even though the library exists under the location.
TEST_F(EdgeViewDiscoveryTest, BrowserWithoutVersionIsNoCandidate) {
  const std::wstring location = temp_.Path() + L"\\Edge\\Application";
  testing::CreateDummyClientDll(location + L"\\121.0.2277.83");
  RegisterEdge(M, location, std::nullopt);
  std::wstring clientPath;

  EXPECT_EQ(FindInstalledRuntime(EdgeView(), clientPath), FileNotFound);
}

// The browser registration is also read from the user root.
TEST_F(EdgeViewDiscoveryTest, PerUserBrowserRegistrationUsed) {
  const std::wstring location = temp_.Path() + L"\\UserEdge\\Application";
  testing::CreateDummyClientDll(location + L"\\120.0.2210.91");
  RegisterEdge(U, location, L"120.0.2210.91");
  std::wstring clientPath;

  EXPECT_EQ(FindInstalledRuntime(EdgeView(), clientPath), S_OK);
  EXPECT_EQ(clientPath, testing::ClientPathIn(location + L"\\120.0.2210.91"));
}

// A version value of under three bytes (here one unterminated digit) is no
// registration at all: it is passed over silently, not judged as version 9.
TEST_F(EdgeViewDiscoveryTest, BrowserVersionShorterThanThreeBytesIsNoCandidate) {
  const std::wstring location = temp_.Path() + L"\\Edge\\Application";
  RegisterEdge(M, location, std::nullopt);
  // The registry adds a terminator the caller forgot when one follows in
  // memory, so what follows here is not one.
  const wchar_t digit[] = {L'9', L'x'};
  // Only sizeof(digit[0]) bytes are written, one character with no terminator.
  testing::WriteRegistryValue(HKEY_LOCAL_MACHINE, EdgeBrowserClientKey, KEY_WOW64_32KEY, L"pv", REG_SZ, digit,
                              sizeof(digit[0]));
  ScopedDebugOutputCapture capture;
  std::wstring clientPath;

  EXPECT_EQ(FindInstalledRuntime(EdgeView(), clientPath), FileNotFound);
  EXPECT_EQ(capture.Lines(), std::vector<std::wstring>{NoRuntimeLine});
}

// The stable channel is taken from the absent browser registration, so the runtime's stable
// registration is ignored and user beta wins.
TEST_F(EdgeViewDiscoveryTest, OtherChannelsKeepTheirRegistrations) {
  const std::wstring beta = RegisterInstallation(U, 1);
  RegisterInstallation(M, 0);
  std::wstring clientPath;

  EXPECT_EQ(FindInstalledRuntime(EdgeView(), clientPath), S_OK);
  EXPECT_EQ(clientPath, testing::ClientPathIn(beta));
}

// The folder value in every awkward shape; its registry type is not examined
// and nothing may be read past the data.
struct RawFolderCase {
  const char* Name;
  DWORD Type;
  // Builds the data from the real installation folder.
  std::vector<BYTE> (*Data)(const std::wstring& folder);
  // Whether ReadChannelRegistration succeeds, returning the real folder's client path.
  bool Found;
};

std::ostream& operator<<(std::ostream& out, const RawFolderCase& c) { return out << c.Name; }

// Raw UTF-16 bytes without a terminator unless the text holds one. The memcpy is skipped for empty
// text.
std::vector<BYTE> Utf16(const std::wstring& text) {
  std::vector<BYTE> bytes(text.size() * sizeof(wchar_t));
  if (!bytes.empty()) std::memcpy(bytes.data(), text.data(), bytes.size());
  return bytes;
}

class RawFolderValueTest : public DiscoveryFixture, public ::testing::WithParamInterface<RawFolderCase> {};

TEST_P(RawFolderValueTest, ReadsSafely) {
  const RawFolderCase& c = GetParam();
  const std::wstring folder = MakeInstallation(M, 0);
  // Every shape is built from a folder that holds a real library, so success depends only on how
  // the data is read.
  const std::vector<BYTE> data = c.Data(folder);
  testing::WriteRegistryValue(HKEY_LOCAL_MACHINE, RuntimeChannels[0].ClientStateKey, KEY_WOW64_32KEY, L"EBWebView",
                              c.Type, data.data(), static_cast<DWORD>(data.size()));
  std::wstring clientPath;

  EXPECT_EQ(ReadChannelRegistration(RuntimeChannels[0].ClientStateKey, false, HKEY_LOCAL_MACHINE, clientPath),
            c.Found);
  if (c.Found) {
    EXPECT_EQ(clientPath, testing::ClientPathIn(folder));
  }
}

// A missing terminator, one extra odd byte (0x5C) or anything after the first terminator still
// yields the folder itself. Reading stops at the first terminator and the odd byte is dropped.
// Expandable and binary types are read like REG_SZ. An empty string, a lone backslash, exactly 260
// unterminated characters, an oversize value and zero bytes are all rejected.
INSTANTIATE_TEST_SUITE_P(
    Shapes, RawFolderValueTest,
    ::testing::Values(
        RawFolderCase{"Terminated", REG_SZ, [](const std::wstring& f) { return Utf16(f + L'\0'); }, true},
        RawFolderCase{"NoTerminator", REG_SZ, [](const std::wstring& f) { return Utf16(f); }, true},
        RawFolderCase{"OddByteCount", REG_SZ,
                      [](const std::wstring& f) {
                        auto d = Utf16(f);
                        d.push_back(0x5C);
                        return d;
                      },
                      true},
        RawFolderCase{"TrailingGarbageAfterTerminator", REG_SZ,
                      [](const std::wstring& f) { return Utf16(f + L'\0' + L"\\999.0.0.0"); }, true},
        RawFolderCase{"ExpandableType", REG_EXPAND_SZ, [](const std::wstring& f) { return Utf16(f + L'\0'); }, true},
        RawFolderCase{"BinaryType", REG_BINARY, [](const std::wstring& f) { return Utf16(f); }, true},
        RawFolderCase{"DwordType", REG_DWORD, [](const std::wstring&) { return Utf16(L"\\9"); }, false},
        RawFolderCase{"EmptyString", REG_SZ, [](const std::wstring&) { return Utf16(std::wstring(1, L'\0')); },
                      false},
        RawFolderCase{"TwoBytes", REG_SZ, [](const std::wstring&) { return Utf16(L"\\"); }, false},
        RawFolderCase{"ExactlyFullBufferNoTerminator", REG_SZ,
                      [](const std::wstring& f) { return Utf16((f + L"\\" + std::wstring(260, L'9')).substr(0, 260)); },
                      false},
        RawFolderCase{"Oversize", REG_SZ,
                      [](const std::wstring& f) { return Utf16(f + std::wstring(400, L'\\') + L'\0'); }, false},
        RawFolderCase{"NoData", REG_SZ, [](const std::wstring&) { return std::vector<BYTE>{}; }, false}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace quarvelin
