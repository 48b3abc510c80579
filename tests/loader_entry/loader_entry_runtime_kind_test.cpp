// Where the runtime came from, as the factory and the error event see it.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "loader/create_webview_environment.h"
#include "loader/debug_output.h"
#include "tests/loader_entry/loader_entry_support.h"
#include "tests/loader_telemetry/fake_event_tracing.h"

namespace quarvelin {
namespace {

using testing::ScopedEnvironmentVariable;
using testing::ScopedRegistryPath;

// A current-user key in the 32-bit registry view. Its EBWebView value names the folder of the
// installed runtime, version folder included.
constexpr wchar_t StableClientState[] =
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
// A second key, read through two values: "location" holds the root folder and "pv" holds the
// version.
constexpr wchar_t EdgeBrowserClients[] =
    L"Software\\Microsoft\\EdgeUpdate\\Clients\\{56EB18F8-B008-4CBD-B6D2-8C97FE7E9062}";
// Used both in the registry values and as the name of the version folder, so both registrations
// resolve to the folder the test loads.
constexpr wchar_t InstalledVersion[] = L"120.0.2210.91";

// Which registry entry a case writes. None writes nothing and leaves path_ null.
enum class Registration { None, StableChannel, EdgeBrowser };

// Registers the stand-in installation for the current user, and removes it again.
class ScopedRuntimeRegistration {
 public:
  // The key is created through ScopedRegistryPath before any value is written to it. StableChannel
  // writes the full versioned folder into one value, while EdgeBrowser writes the root and the
  // version separately. Both cases expect the factory to be called, so both must lead to
  // installedRoot\120.0.2210.91.
  ScopedRuntimeRegistration(Registration registration, const std::wstring& installedRoot) {
    if (registration == Registration::StableChannel) {
      path_ = std::make_unique<ScopedRegistryPath>(HKEY_CURRENT_USER, StableClientState, KEY_WOW64_32KEY);
      testing::WriteRegistryText(HKEY_CURRENT_USER, StableClientState, KEY_WOW64_32KEY, L"EBWebView",
                                 installedRoot + L"\\" + InstalledVersion);
    } else if (registration == Registration::EdgeBrowser) {
      path_ = std::make_unique<ScopedRegistryPath>(HKEY_CURRENT_USER, EdgeBrowserClients, KEY_WOW64_32KEY);
      testing::WriteRegistryText(HKEY_CURRENT_USER, EdgeBrowserClients, KEY_WOW64_32KEY, L"location", installedRoot);
      testing::WriteRegistryText(HKEY_CURRENT_USER, EdgeBrowserClients, KEY_WOW64_32KEY, L"pv", InstalledVersion);
    }
  }

 private:
  std::unique_ptr<ScopedRegistryPath> path_;
};

// ExpectedKind is compared with the RuntimeKind the client library recorded for its single factory
// call.
struct KindCase {
  const char* Name;
  bool FixedFolder;
  bool EdgeView;
  Registration Registered;
  std::int32_t ExpectedKind;
};

class LoaderEntryRuntimeKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(LoaderEntryRuntimeKind, IsPassedToTheFactory) {
  const KindCase& kind = GetParam();
  testing::ScopedCleanLoaderEnvironment environment;
  testing::FakeEventTracing tracing;
  // Fixed-folder cases load the "completes" variant and point the folder variable at it. The other
  // cases load installed\<version>, the folder the registry entry leads to. The test holds this
  // library loaded so it can read the calls recorded in it.
  testing::FakeClientLibrary client(kind.FixedFolder ? std::wstring(L"completes")
                                                     : std::wstring(L"installed\\") + InstalledVersion);
  std::optional<ScopedEnvironmentVariable> folder;
  if (kind.FixedFolder) folder.emplace(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", client.Folder());
  std::optional<ScopedEnvironmentVariable> edgeView;
  if (kind.EdgeView) edgeView.emplace(L"WEBVIEW2_USE_EDGE_VIEW", std::wstring(L"1"));
  ScopedRuntimeRegistration registration(kind.Registered, testing::FakeClientFolder(L"installed"));
  auto handler = testing::RecordingCompletedHandler::Create();

  // The call returns S_OK at once, but the completion arrives later through this thread's message
  // loop. The loop is pumped until the handler has recorded a completion.
  ASSERT_EQ(CreateWebViewEnvironment(nullptr, nullptr, nullptr, handler.Get()), S_OK);
  ASSERT_TRUE(testing::PumpMessagesUntil([&] { return !handler->Completions().empty(); }));

  const auto calls = client.Calls();
  // Exactly one factory call is expected, which shows no second attempt was made.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].RuntimeKind, kind.ExpectedKind);
  EXPECT_EQ(handler->Completions()[0].ErrorCode, S_OK);
}

// In these cases kind 1 means a fixed folder and kind 0 means a registered install. Kind 2 appears
// whenever WEBVIEW2_USE_EDGE_VIEW is "1", whatever source the folder came from.
INSTANTIATE_TEST_SUITE_P(
    Sources, LoaderEntryRuntimeKind,
    ::testing::Values(KindCase{"FixedFolder", true, false, Registration::None, 1},
                      KindCase{"FixedFolderWithEdgeView", true, true, Registration::None, 2},
                      KindCase{"InstalledRuntime", false, false, Registration::StableChannel, 0},
                      KindCase{"EdgeBrowserInstallation", false, true, Registration::EdgeBrowser, 2}),
    [](const auto& info) { return std::string(info.param.Name); });

// Four ways creation fails: a fixed folder or a registered install, each with no library or with a
// library that cannot be loaded.
enum class Situation { FixedFolderWithoutLibrary, FixedFolderUnloadable, NothingInstalled, InstalledUnloadable };

struct EventCase {
  const char* Name;
  Situation Where;
  // The bytes expected in data fields 3 and 4 of each error event.
  bool ClientDllFound;
  bool InstalledRuntime;
};

class LoaderEntryErrorEvents : public ::testing::TestWithParam<EventCase> {};

TEST_P(LoaderEntryErrorEvents, SayWhetherALibraryWasFoundAndWhereItWasSought) {
  const EventCase& event = GetParam();
  testing::ScopedCleanLoaderEnvironment environment;
  testing::FakeTraceSession session;
  // With a listening session the tracing fake records the event writes that the test checks below.
  session.Listening = true;
  testing::FakeEventTracing tracing(session);
  ScopedDebugOutputCapture output;
  testing::ScopedTemporaryFolder temporary;
  const std::wstring folder = (temporary.Path() / InstalledVersion).wstring();
  // In the unloadable cases a file that is not a library is placed where the client library is
  // looked for, so it is found but fails to load.
  if (event.Where == Situation::FixedFolderUnloadable || event.Where == Situation::InstalledUnloadable) {
    testing::WriteUnloadableClientDll(folder);
  }
  std::optional<ScopedEnvironmentVariable> folderVariable;
  if (event.Where == Situation::FixedFolderWithoutLibrary || event.Where == Situation::FixedFolderUnloadable) {
    folderVariable.emplace(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", folder);
  }
  // The registration stores the temporary root, and appending InstalledVersion to it gives the
  // same folder the file was written to.
  ScopedRuntimeRegistration registration(
      event.Where == Situation::InstalledUnloadable ? Registration::StableChannel : Registration::None,
      temporary.Path().wstring());
  auto handler = testing::RecordingCompletedHandler::Create();

  const HRESULT hr = CreateWebViewEnvironment(nullptr, nullptr, nullptr, handler.Get());

  // The failure comes back as the return value of the call itself, so no message pumping is
  // needed.
  EXPECT_TRUE(FAILED(hr));
  // Two event writes are expected, each with six data fields. Field 2 holds the returned HRESULT
  // in little-endian byte order; for example, 0x80070002 is stored as 02 00 07 80.
  ASSERT_EQ(tracing.Writes.size(), 2u);
  for (const testing::RecordedWrite& write : tracing.Writes) {
    ASSERT_EQ(write.Data.size(), 6u);
    const auto code = static_cast<std::uint32_t>(hr);
    EXPECT_EQ(write.Data[2].Bytes, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(code >> 8),
                                                               static_cast<std::uint8_t>(code >> 16),
                                                               static_cast<std::uint8_t>(code >> 24)}));
    EXPECT_EQ(write.Data[3].Bytes, std::vector<std::uint8_t>{static_cast<std::uint8_t>(event.ClientDllFound)});
    EXPECT_EQ(write.Data[4].Bytes, std::vector<std::uint8_t>{static_cast<std::uint8_t>(event.InstalledRuntime)});
  }
}

// InstalledRuntime is true for NothingInstalled and false for both fixed-folder cases. So field 4
// records that the search went to installed runtimes, not that one was found.
INSTANTIATE_TEST_SUITE_P(
    Situations, LoaderEntryErrorEvents,
    ::testing::Values(EventCase{"FixedFolderWithoutLibrary", Situation::FixedFolderWithoutLibrary, false, false},
                      EventCase{"FixedFolderUnloadable", Situation::FixedFolderUnloadable, true, false},
                      EventCase{"NothingInstalled", Situation::NothingInstalled, false, true},
                      EventCase{"InstalledUnloadable", Situation::InstalledUnloadable, true, true}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace quarvelin
