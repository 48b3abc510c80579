// A fixed runtime folder: used as it is when absolute, placed in the
// executable's directory otherwise, and then tested for the client library.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "loader/debug_output.h"
#include "loader/runtime_discovery.h"
#include "loader_discovery/discovery_test_support.h"

namespace quarvelin {
namespace {

// Result expected from ResolveFixedRuntime both when the library is absent and when it exists but
// cannot be opened.
constexpr HRESULT FileNotFound = static_cast<HRESULT>(0x80070002);

// Cuts the executable's path at its last backslash, so C:\tests\runner.exe gives C:\tests. It uses
// EXPECT because gtest's ASSERT macros only work in functions returning void.
std::wstring ExecutableDirectory() {
  std::wstring path;
  EXPECT_EQ(GetExecutablePath(path), S_OK);
  return path.substr(0, path.rfind(L'\\'));
}

// Folder goes to ResolveFixedRuntime unchanged. Absolute is both the expected classification and
// the choice of how the expected path is built.
struct FixedFolderCase {
  const char* Name;
  const wchar_t* Folder;
  bool Absolute;
  // Where a dummy client library is laid out for the case (relative to the
  // executable's directory unless absolute), or null for none.
  const wchar_t* LaidOut;
};

// Lets gtest print a failing case by its name instead of the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const FixedFolderCase& c) { return out << c.Name; }

class FixedRuntimeTest : public ::testing::TestWithParam<FixedFolderCase> {
 protected:
  // The folder must not exist yet, since TearDown removes it whole. DriveAbsolute and
  // DriveAbsoluteLowerCase name the same folder on a case-insensitive file system, so the second
  // passes only if the first's TearDown ran.
  void SetUp() override {
    if (GetParam().LaidOut == nullptr) return;
    laidOut_ = std::filesystem::path(GetParam().Absolute ? std::wstring(GetParam().LaidOut)
                                                         : ExecutableDirectory() + L"\\" + GetParam().LaidOut);
    ASSERT_FALSE(std::filesystem::exists(laidOut_)) << "left from elsewhere: " << laidOut_;
    testing::CreateDummyClientDll(laidOut_.wstring());
  }
  // Only cases that laid something out have a folder to remove.
  void TearDown() override {
    if (!laidOut_.empty()) std::filesystem::remove_all(laidOut_);
  }
  std::filesystem::path laidOut_;
};

TEST_P(FixedRuntimeTest, BuildsThePathAndTestsIt) {
  const FixedFolderCase& c = GetParam();
  const std::wstring built = c.Absolute ? std::wstring(c.Folder) : ExecutableDirectory() + L"\\" + c.Folder;
  const std::wstring expectedPath = testing::ClientPathIn(built);
  EXPECT_EQ(IsAbsoluteRuntimeFolder(c.Folder), c.Absolute);
  ScopedDebugOutputCapture capture;
  // Sentinel showing that a failed resolution leaves the output alone.
  std::wstring clientPath = L"untouched";

  const HRESULT hr = ResolveFixedRuntime(c.Folder, clientPath);

  // Success writes no debug output; failure writes exactly one line naming the full path tried.
  if (c.LaidOut != nullptr) {
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(clientPath, expectedPath);
    EXPECT_TRUE(capture.Lines().empty());
  } else {
    EXPECT_EQ(hr, FileNotFound);
    EXPECT_EQ(clientPath, L"untouched");
    EXPECT_EQ(capture.Lines(),
              std::vector<std::wstring>{L"WebView2: Failed to find the WebView2 client dll at: " + expectedPath + L"\n"});
  }
}

// By these rows, only a drive letter plus backslash or a leading double backslash is absolute. The
// other shapes are joined to the executable's directory, where nothing is laid out, and end in
// FileNotFound.
INSTANTIATE_TEST_SUITE_P(
    Folders, FixedRuntimeTest,
    ::testing::Values(FixedFolderCase{"DriveAbsolute", L"C:\\rt", true, L"C:\\rt"},
                      FixedFolderCase{"DriveAbsoluteLowerCase", L"c:\\rt", true, L"c:\\rt"},
                      FixedFolderCase{"DriveAbsoluteMissing", L"C:\\rt_missing", true, nullptr},
                      FixedFolderCase{"UncAbsolute", L"\\\\server\\share\\rt", true, nullptr},
                      FixedFolderCase{"Relative", L"rt", false, L"rt"},
                      FixedFolderCase{"RelativeDot", L".\\rt", false, L"rt"},
                      FixedFolderCase{"DriveRelative", L"C:rt", false, nullptr},
                      FixedFolderCase{"ForwardSlashesAreRelative", L"C:/rt", false, nullptr},
                      FixedFolderCase{"TooShortForAbsolute", L"C:", false, nullptr},
                      FixedFolderCase{"RootedWithoutDrive", L"\\rt", false, nullptr}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(FixedRuntimeTempTest, FoundInATemporaryFolder) {
  testing::ScopedTempFolder temp;
  const std::wstring folder = temp.Path() + L"\\fixed runtime";
  testing::CreateDummyClientDll(folder);
  std::wstring clientPath;

  EXPECT_EQ(ResolveFixedRuntime(folder, clientPath), S_OK);
  EXPECT_EQ(clientPath, testing::ClientPathIn(folder));
}

// The capture starts after the lock so it records only the resolver's output. The inaccessible
// line comes before the usual not-found line.
TEST(FixedRuntimeTempTest, InaccessibleLibraryReportedBeforeTheFailure) {
  testing::ScopedTempFolder temp;
  const std::wstring folder = temp.Path() + L"\\locked";
  testing::CreateDummyClientDll(folder);
  testing::LockedClientDll locked(folder);
  ASSERT_TRUE(locked.Held());
  ScopedDebugOutputCapture capture;
  std::wstring clientPath;

  const HRESULT hr = ResolveFixedRuntime(folder, clientPath);
  locked.Release();

  EXPECT_EQ(hr, FileNotFound);
  const std::wstring path = testing::ClientPathIn(folder);
  EXPECT_EQ(capture.Lines(), (std::vector<std::wstring>{L"WebView2: skipped inaccessible " + path + L"\n",
                                                        L"WebView2: Failed to find the WebView2 client dll at: " +
                                                            path + L"\n"}));
}

// Message texts go out narrow and paths wide, piece by piece.
TEST(FixedRuntimeTempTest, TextsNarrowAndPathsWide) {
  testing::ScopedTempFolder temp;
  const std::wstring folder = temp.Path() + L"\\locked";
  testing::CreateDummyClientDll(folder);
  testing::LockedClientDll locked(folder);
  ASSERT_TRUE(locked.Held());
  ScopedDebugOutputCapture capture;
  std::wstring clientPath;

  (void)ResolveFixedRuntime(folder, clientPath);
  locked.Release();

  const std::wstring path = testing::ClientPathIn(folder);
  // Each line is three writes: text narrow, path wide, line feed narrow.
  const std::vector<std::pair<bool, std::wstring>> expected{
      {false, L"WebView2: skipped inaccessible "},
      {true, path},
      {false, L"\n"},
      {false, L"WebView2: Failed to find the WebView2 client dll at: "},
      {true, path},
      {false, L"\n"}};
  std::vector<std::pair<bool, std::wstring>> written;
  // Flattened into pairs so one check compares the whole sequence and a mismatch prints both
  // lists.
  for (const DebugOutputPiece& piece : capture.Pieces()) written.emplace_back(piece.Wide, piece.Text);
  EXPECT_EQ(written, expected);
}

// Adds 40-character components past 300 characters, beyond MAX_PATH; a 20-character temporary path
// needs seven, giving 307. Nothing is created, and the line must hold the whole path untruncated.
TEST(FixedRuntimeTempTest, LongFolderGrowsThePath) {
  testing::ScopedTempFolder temp;
  std::wstring folder = temp.Path();
  while (folder.size() < 300) folder += L"\\" + std::wstring(40, L'd');
  ScopedDebugOutputCapture capture;
  std::wstring clientPath;

  EXPECT_EQ(ResolveFixedRuntime(folder, clientPath), FileNotFound);
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_NE(capture.Lines()[0].find(testing::ClientPathIn(folder)), std::wstring::npos);
}

}  // namespace
}  // namespace quarvelin
