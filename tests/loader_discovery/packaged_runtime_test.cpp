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
  HRESULT CreateResult = S_OK;
  std::vector<std::wstring> CreatedFor;
  std::vector<std::wstring> AddedIds;
  int InfoCalls = 0;
  // Strings the records point into; kept alive here.
  std::vector<std::wstring> Families;
  std::vector<std::wstring> Folders;
  std::vector<PackageInfo> Records;
  UINT32 ReportedCount = 0;  // 0: the number of records
};

FakePackageGraph& Graph() {
  static FakePackageGraph graph;
  return graph;
}

HRESULT WINAPI FakeTryCreate(PSID, PCWSTR family, PackageVersion, INT32, INT32, PCWSTR, INT32, PWSTR* id) {
  Graph().CreatedFor.push_back(family);
  if (FAILED(Graph().CreateResult)) return Graph().CreateResult;
  const std::wstring text = L"dependency:" + std::wstring(family);
  *id = static_cast<PWSTR>(HeapAlloc(GetProcessHeap(), 0, (text.size() + 1) * sizeof(wchar_t)));
  std::copy(text.c_str(), text.c_str() + text.size() + 1, *id);
  return S_OK;
}

HRESULT WINAPI FakeAdd(PCWSTR id, INT32, INT32, PackageDependencyContext* context, PWSTR* fullName) {
  Graph().AddedIds.push_back(id);
  *context = reinterpret_cast<PackageDependencyContext>(1);
  EXPECT_EQ(fullName, nullptr);
  return S_OK;
}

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
  return ERROR_SUCCESS;
}

class PackagedRuntimeTest : public ::testing::Test {
 protected:
  PackagedRuntimeTest() { Graph() = {}; }

  // One package in the graph; returns its folder.
  std::wstring AddPackage(const std::wstring& family, USHORT major, USHORT minor, USHORT build, USHORT revision,
                          bool withLibrary = true) {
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
  testing::ScopedRegistryPath machine_{HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\EdgeUpdate", KEY_WOW64_32KEY};
  testing::ScopedRegistryPath user_{HKEY_CURRENT_USER, L"Software\\Microsoft\\EdgeUpdate", KEY_WOW64_32KEY};
  ScopedSystemFunctionsOverride fakes_{
      SystemFunctions{nullptr, nullptr, &FakeTryCreate, &FakeAdd, &FakePackageInfo}};
};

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

TEST_F(PackagedRuntimeTest, GraphAskedEvenWhenTheDependencyFails) {
  Graph().CreateResult = E_ACCESSDENIED;
  const std::wstring folder = AddPackage(RuntimeChannels[0].PackageFamilyName, 120, 0, 0, 0);

  const std::optional<PackagedInstallation> found = FindPackagedInstallation(RuntimeChannels[0].PackageFamilyName);

  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->Folder, folder);
  EXPECT_EQ(found->Version, (RuntimeVersion{120, 0, 0, 0}));
  EXPECT_TRUE(Graph().AddedIds.empty());
}

TEST_F(PackagedRuntimeTest, PackageOfAnotherFamilyIgnored) {
  AddPackage(L"Microsoft.WebView2Runtime.Stable_other", 120, 0, 0, 0);
  EXPECT_FALSE(FindPackagedInstallation(RuntimeChannels[0].PackageFamilyName).has_value());
}

TEST_F(PackagedRuntimeTest, CountBeyondTheBufferNeverRead) {
  const std::wstring folder = AddPackage(L"Other_family", 120, 0, 0, 0);
  Graph().ReportedCount = 1000;
  EXPECT_FALSE(FindPackagedInstallation(RuntimeChannels[0].PackageFamilyName).has_value());
}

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

TEST(PackagedRuntimeMissingTest, WithoutDependencyFunctionsTheGraphIsNotAsked) {
  Graph() = {};
  ScopedSystemFunctionsOverride fakes(SystemFunctions{nullptr, nullptr, nullptr, &FakeAdd, &FakePackageInfo});
  EXPECT_FALSE(FindPackagedInstallation(RuntimeChannels[0].PackageFamilyName).has_value());
  EXPECT_EQ(Graph().InfoCalls, 0);
}

TEST(PackagedRuntimeMissingTest, RealFunctionsAnswerWithoutCrashing) {
  // Whatever the platform offers, an unpackaged process finds nothing here.
  EXPECT_FALSE(FindPackagedInstallation(L"Quarvelin.NoSuchFamily_0000000000000").has_value());
}

}  // namespace
}  // namespace quarvelin
