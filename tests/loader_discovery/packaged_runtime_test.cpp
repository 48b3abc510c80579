// Packaged runtimes, reached through fakes of the package-dependency and
// current-package functions (Wine has no package graph).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "loader/debug_output.h"
#include "loader/packaged_runtime.h"
#include "loader/runtime_channels.h"
#include "loader/runtime_discovery.h"
#include "loader/system_functions.h"
#include "loader_discovery/discovery_test_support.h"
#include "loader_settings/loader_test_support.h"

namespace quarvelin {
namespace {

// What the fakes hand out and what they were asked.
struct FakePackageGraph {
  // A failure is returned only after FakeTryCreate has recorded its arguments, so no ID is issued
  // and FakeAdd is never reached.
  HRESULT CreateResult = S_OK;
  // Families passed to the create fake, in call order; tests read it to learn which channels were
  // tried.
  std::vector<std::wstring> CreatedFor;
  std::vector<std::wstring> AddedIds;
  // Counts every call, size queries included; zero shows the package graph was never consulted.
  int InfoCalls = 0;
  // Strings the records point into; kept alive here.
  std::vector<std::wstring> Families;
  // AddPackage reserves room for eight, so up to eight pushes keep the data() pointers held in
  // Records valid.
  std::vector<std::wstring> Folders;
  // Copied byte for byte into the caller's buffer by FakePackageInfo.
  std::vector<PackageInfo> Records;
  UINT32 ReportedCount = 0;  // 0: the number of records
  bool ReportNoRecords = false;  // the second call succeeds with a count of 0
  // The arguments of the last dependency calls.
  PSID User = reinterpret_cast<PSID>(1);
  UINT64 MinVersion = 1;
  INT32 Architectures = -1;
  INT32 LifetimeKind = -1;
  PCWSTR LifetimeArtifact = L"unset";
  INT32 CreateOptions = -1;
  INT32 Rank = -1;
  INT32 AddOptions = -1;
  bool ContextAsked = false;
  // A dependency ID large enough to live in its own mapping, so that its
  // release can be seen: committed while held, gone once freed.
  bool LargeId = false;
  // Kept after the loader frees it, only to query the memory's state.
  void* IssuedId = nullptr;
  // Taken at allocation as the baseline, so the later not-committed check shows a release and not
  // memory that was never committed.
  bool IssuedIdCommitted = false;
};

// VirtualQuery reports the state of the region holding the address; a failed query counts as not
// committed.
bool IsCommitted(const void* address) {
  MEMORY_BASIC_INFORMATION info{};
  return VirtualQuery(address, &info, sizeof(info)) != 0 && info.State == MEM_COMMIT;
}

// Function-local static, since the capture-free fakes installed as plain function pointers have no
// other way to reach test state; every test resets it.
FakePackageGraph& Graph() {
  static FakePackageGraph graph;
  return graph;
}

// Records every argument before choosing the outcome. The ID comes from the process heap and holds
// "dependency:" plus the family. In the LargeId case it is 4 << 20 = 4194304 bytes, which only
// lets its release be observed.
HRESULT WINAPI FakeTryCreate(PSID user, PCWSTR family, PackageVersion minVersion, INT32 architectures,
                             INT32 lifetimeKind, PCWSTR lifetimeArtifact, INT32 options, PWSTR* id) {
  FakePackageGraph& graph = Graph();
  graph.CreatedFor.push_back(family);
  graph.User = user;
  graph.MinVersion = minVersion.Version;
  graph.Architectures = architectures;
  graph.LifetimeKind = lifetimeKind;
  graph.LifetimeArtifact = lifetimeArtifact;
  graph.CreateOptions = options;
  if (FAILED(graph.CreateResult)) return graph.CreateResult;
  const std::wstring text = L"dependency:" + std::wstring(family);
  const std::size_t bytes = graph.LargeId ? std::size_t{4} << 20 : (text.size() + 1) * sizeof(wchar_t);
  *id = static_cast<PWSTR>(HeapAlloc(GetProcessHeap(), 0, bytes));
  // Copies size() + 1 characters so the terminator comes along.
  std::copy(text.c_str(), text.c_str() + text.size() + 1, *id);
  graph.IssuedId = *id;
  graph.IssuedIdCommitted = IsCommitted(*id);
  return S_OK;
}

// The context is set to a non-null value. A full-name pointer must not be requested, so it is
// expected to be null.
HRESULT WINAPI FakeAdd(PCWSTR id, INT32 rank, INT32 options, PackageDependencyContext* context, PWSTR* fullName) {
  Graph().AddedIds.push_back(id);
  Graph().Rank = rank;
  Graph().AddOptions = options;
  Graph().ContextAsked = context != nullptr;
  *context = reinterpret_cast<PackageDependencyContext>(1);
  EXPECT_EQ(fullName, nullptr);
  return S_OK;
}

// Follows the two-call pattern. A null or small buffer gets the needed size and
// ERROR_INSUFFICIENT_BUFFER; two records need 2 * sizeof(PackageInfo). Only a large enough buffer
// gets the records and a count. The flags must match the loader's exact value on every call.
LONG WINAPI FakePackageInfo(UINT32 flags, UINT32* byteCount, BYTE* buffer, UINT32* count) {
  ++Graph().InfoCalls;
  EXPECT_EQ(flags, 0x00180001u);
  const auto& records = Graph().Records;
  if (records.empty()) return 15700;  // APPMODEL_ERROR_NO_PACKAGE
  const UINT32 needed = static_cast<UINT32>(records.size() * sizeof(PackageInfo));
  if (buffer == nullptr || *byteCount < needed) {
    *byteCount = needed;
    return ERROR_INSUFFICIENT_BUFFER;
  }
  std::memcpy(buffer, records.data(), needed);
  *count = Graph().ReportedCount != 0 ? Graph().ReportedCount : static_cast<UINT32>(records.size());
  if (Graph().ReportNoRecords) *count = 0;
  return ERROR_SUCCESS;
}

class PackagedRuntimeTest : public ::testing::Test {
 protected:
  // Resets the shared static so no test sees another's records or counters.
  PackagedRuntimeTest() { Graph() = {}; }

  // One package in the graph; returns its folder.
  std::wstring AddPackage(const std::wstring& family, USHORT major, USHORT minor, USHORT build, USHORT revision,
                          bool withLibrary = true) {
    // Folders are named package0, package1 and so on by index.
    const std::wstring folder = temp_.Path() + L"\\package" + std::to_wstring(Graph().Folders.size());
    if (withLibrary) testing::CreateDummyClientDll(folder);
    Graph().Families.reserve(8);
    Graph().Folders.reserve(8);
    Graph().Families.push_back(family);
    Graph().Folders.push_back(folder);
    PackageInfo info{};
    info.path = Graph().Folders.back().data();
    info.packageFamilyName = Graph().Families.back().data();
    info.packageId.version.Parts = {revision, build, minor, major};
    Graph().Records.push_back(info);
    return folder;
  }

  testing::ScopedTempFolder temp_;
  // FindInstalledRuntime reads registrations before packages, so the update service path is scoped
  // in both roots.
  testing::ScopedRegistryPath machine_{HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\EdgeUpdate", KEY_WOW64_32KEY};
  testing::ScopedRegistryPath user_{HKEY_CURRENT_USER, L"Software\\Microsoft\\EdgeUpdate", KEY_WOW64_32KEY};
  // Only the last three functions are the fakes.
  ScopedSystemFunctionsOverride fakes_{
      SystemFunctions{nullptr, nullptr, &FakeTryCreate, &FakeAdd, &FakePackageInfo}};
};

// The family name differs from the channel's only in case and is still matched. The ID from the
// create fake is the one passed to the add fake.
TEST_F(PackagedRuntimeTest, FamilyMatchedIgnoringCase) {
  const std::wstring folder = AddPackage(L"microsoft.webview2runtime.STABLE_8wekyb3d8bbwe", 120, 0, 2210, 91);
  std::wstring clientPath;

  EXPECT_EQ(FindInstalledRuntime(LoaderSettings{}, clientPath), S_OK);
  EXPECT_EQ(clientPath, testing::ClientPathIn(folder));
  EXPECT_EQ(Graph().CreatedFor, std::vector<std::wstring>{RuntimeChannels[0].PackageFamilyName});
  EXPECT_EQ(Graph().AddedIds,
            std::vector<std::wstring>{L"dependency:" + std::wstring(RuntimeChannels[0].PackageFamilyName)});
}

TEST_F(PackagedRuntimeTest, OldPackageRejectedWithItsMessage) {
  const std::wstring old = AddPackage(RuntimeChannels[0].PackageFamilyName, 86, 0, 615, 999);
  const std::wstring beta = AddPackage(RuntimeChannels[1].PackageFamilyName, 86, 0, 616, 0);
  ScopedDebugOutputCapture capture;
  std::wstring clientPath;

  EXPECT_EQ(FindInstalledRuntime(LoaderSettings{}, clientPath), S_OK);
  EXPECT_EQ(clientPath, testing::ClientPathIn(beta));
  EXPECT_EQ(capture.Lines(), std::vector<std::wstring>{L"WebView2: skipped an incompatible version " + old + L"\n"});
}

// A registration of the same channel wins. The package graph is never queried, not even for its
// size.
TEST_F(PackagedRuntimeTest, RegistrationsComeBeforePackages) {
  AddPackage(RuntimeChannels[0].PackageFamilyName, 120, 0, 0, 0);
  const std::wstring registered = temp_.Path() + L"\\registered\\120.0.0.0";
  testing::CreateDummyClientDll(registered);
  testing::WriteRegistryText(HKEY_CURRENT_USER, RuntimeChannels[0].ClientStateKey, KEY_WOW64_32KEY, L"EBWebView",
                             registered);
  std::wstring clientPath;

  EXPECT_EQ(FindInstalledRuntime(LoaderSettings{}, clientPath), S_OK);
  EXPECT_EQ(clientPath, testing::ClientPathIn(registered));
  EXPECT_EQ(Graph().InfoCalls, 0);
}

// A failed dependency creation does not stop the graph query, and nothing is added.
TEST_F(PackagedRuntimeTest, GraphAskedEvenWhenTheDependencyFails) {
  Graph().CreateResult = E_ACCESSDENIED;
  const std::wstring folder = AddPackage(RuntimeChannels[0].PackageFamilyName, 120, 0, 0, 0);

  const std::optional<PackagedInstallation> found = FindPackagedInstallation(RuntimeChannels[0].PackageFamilyName);

  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->Folder, folder);
  EXPECT_EQ(found->Version, (RuntimeVersion{120, 0, 0, 0}));
  EXPECT_TRUE(Graph().AddedIds.empty());
}

// The family matches the channel's only up to a differing suffix, which is not enough.
TEST_F(PackagedRuntimeTest, PackageOfAnotherFamilyIgnored) {
  AddPackage(L"Microsoft.WebView2Runtime.Stable_other", 120, 0, 0, 0);
  EXPECT_FALSE(FindPackagedInstallation(RuntimeChannels[0].PackageFamilyName).has_value());
}

// The single record belongs to another family while the count claims 1000. The search must end
// with nothing found rather than walk past the one record.
TEST_F(PackagedRuntimeTest, CountBeyondTheBufferNeverRead) {
  const std::wstring folder = AddPackage(L"Other_family", 120, 0, 0, 0);
  Graph().ReportedCount = 1000;
  EXPECT_FALSE(FindPackagedInstallation(RuntimeChannels[0].PackageFamilyName).has_value());
}

// Bit n allows channel n, so 0b100 allows only channel 2. The stable package exists but is never
// asked for.
TEST_F(PackagedRuntimeTest, ReleaseChannelsLimitThePackagesTried) {
  AddPackage(RuntimeChannels[0].PackageFamilyName, 120, 0, 0, 0);
  const std::wstring dev = AddPackage(RuntimeChannels[2].PackageFamilyName, 121, 0, 0, 0);
  LoaderSettings settings;
  settings.ReleaseChannelsSet = true;
  settings.ReleaseChannels = 0b100;
  std::wstring clientPath;

  EXPECT_EQ(FindInstalledRuntime(settings, clientPath), S_OK);
  EXPECT_EQ(clientPath, testing::ClientPathIn(dev));
  EXPECT_EQ(Graph().CreatedFor, std::vector<std::wstring>{RuntimeChannels[2].PackageFamilyName});
}

// Every dependency argument is zero or null. The test name reads these as the current user and the
// life of the process.
TEST_F(PackagedRuntimeTest, DependencyAskedForTheCurrentUserForTheLifeOfTheProcess) {
  AddPackage(RuntimeChannels[0].PackageFamilyName, 120, 0, 0, 0);

  ASSERT_TRUE(FindPackagedInstallation(RuntimeChannels[0].PackageFamilyName).has_value());

  EXPECT_EQ(Graph().User, nullptr);
  EXPECT_EQ(Graph().MinVersion, 0u);
  EXPECT_EQ(Graph().Architectures, 0);
  EXPECT_EQ(Graph().LifetimeKind, 0);
  EXPECT_EQ(Graph().LifetimeArtifact, nullptr);
  EXPECT_EQ(Graph().CreateOptions, 0);
  EXPECT_EQ(Graph().Rank, 0);
  EXPECT_EQ(Graph().AddOptions, 0);
  EXPECT_TRUE(Graph().ContextAsked);
}

// Committed when issued, no longer committed once FindPackagedInstallation returns: the ID is
// freed before that point.
TEST_F(PackagedRuntimeTest, DependencyIdFreedAfterUse) {
  Graph().LargeId = true;
  AddPackage(RuntimeChannels[0].PackageFamilyName, 120, 0, 0, 0);

  ASSERT_TRUE(FindPackagedInstallation(RuntimeChannels[0].PackageFamilyName).has_value());

  ASSERT_TRUE(Graph().IssuedIdCommitted);
  EXPECT_FALSE(IsCommitted(Graph().IssuedId));
}

// Two stable packages: the first, at 85, is too old and the second is at 120. Only the first is
// judged, so nothing is found and its skip line comes first.
TEST_F(PackagedRuntimeTest, OnlyTheFirstPackageOfTheFamilyCounts) {
  const std::wstring old = AddPackage(RuntimeChannels[0].PackageFamilyName, 85, 0, 0, 0);
  AddPackage(RuntimeChannels[0].PackageFamilyName, 120, 0, 0, 0);
  ScopedDebugOutputCapture capture;
  std::wstring clientPath = L"untouched";

  LoaderSettings stableOnly;
  stableOnly.ReleaseChannelsSet = true;
  stableOnly.ReleaseChannels = 0b1;
  EXPECT_EQ(FindInstalledRuntime(stableOnly, clientPath), static_cast<HRESULT>(0x80070002));
  EXPECT_EQ(clientPath, L"untouched");
  ASSERT_FALSE(capture.Lines().empty());
  EXPECT_EQ(capture.Lines()[0], L"WebView2: skipped an incompatible version " + old + L"\n");
}

// With UseEdgeView set, the stable channel's runtime package is still created and found.
TEST_F(PackagedRuntimeTest, EdgeViewStableStillTriesTheRuntimePackage) {
  const std::wstring folder = AddPackage(RuntimeChannels[0].PackageFamilyName, 120, 0, 0, 0);
  LoaderSettings settings;
  settings.UseEdgeView = true;
  std::wstring clientPath;

  EXPECT_EQ(FindInstalledRuntime(settings, clientPath), S_OK);
  EXPECT_EQ(clientPath, testing::ClientPathIn(folder));
  EXPECT_EQ(Graph().CreatedFor, std::vector<std::wstring>{RuntimeChannels[0].PackageFamilyName});
}

// A successful answer with a count of zero is treated like no package.
TEST_F(PackagedRuntimeTest, EmptyGraphAnswerSkipsTheChannel) {
  AddPackage(RuntimeChannels[0].PackageFamilyName, 120, 0, 0, 0);
  Graph().ReportNoRecords = true;
  EXPECT_FALSE(FindPackagedInstallation(RuntimeChannels[0].PackageFamilyName).has_value());
}

// A record with a null path gives no candidate.
TEST_F(PackagedRuntimeTest, PackageWithoutFolderIsNoCandidate) {
  AddPackage(RuntimeChannels[0].PackageFamilyName, 120, 0, 0, 0);
  Graph().Records[0].path = nullptr;
  EXPECT_FALSE(FindPackagedInstallation(RuntimeChannels[0].PackageFamilyName).has_value());
}

// With no package-info function, the dependency is still created and added once, but nothing can
// be found.
TEST(PackagedRuntimeMissingTest, WithoutPackageInfoTheDependencyIsStillAdded) {
  Graph() = {};
  ScopedSystemFunctionsOverride fakes(SystemFunctions{nullptr, nullptr, &FakeTryCreate, &FakeAdd, nullptr});
  EXPECT_FALSE(FindPackagedInstallation(RuntimeChannels[0].PackageFamilyName).has_value());
  EXPECT_EQ(Graph().AddedIds.size(), 1u);
}

// With no create function, the graph is not queried even though the info fake is present.
TEST(PackagedRuntimeMissingTest, WithoutDependencyFunctionsTheGraphIsNotAsked) {
  Graph() = {};
  ScopedSystemFunctionsOverride fakes(SystemFunctions{nullptr, nullptr, nullptr, &FakeAdd, &FakePackageInfo});
  EXPECT_FALSE(FindPackagedInstallation(RuntimeChannels[0].PackageFamilyName).has_value());
  EXPECT_EQ(Graph().InfoCalls, 0);
}

}  // namespace
}  // namespace quarvelin
