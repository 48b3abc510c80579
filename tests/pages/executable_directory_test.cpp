/*
 * Tests DirectoryOfPath on a table of path shapes, and ExecutableDirectory against the module path
 * Windows reports for the running test. Each table row expects everything before the last
 * separator. The rows cover both slash kinds, UNC shares, a drive root and a bare file name, which
 * gives an empty string.
 */
#include "pages/executable_directory.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace quarvelin {
namespace {

// Name becomes the gtest case name through the lambda in the instantiation, so it must stay a
// valid identifier.
struct PathCase {
  const char* Name;
  std::wstring Path;
  std::wstring Expected;
};

class DirectoryOfPathTable : public testing::TestWithParam<PathCase> {};

TEST_P(DirectoryOfPathTable, CutsTheLastComponent) { EXPECT_EQ(DirectoryOfPath(GetParam().Path), GetParam().Expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, DirectoryOfPathTable,
    testing::Values(PathCase{"Ordinary", L"C:\\Games\\Quarvelin\\Quarvelin.exe", L"C:\\Games\\Quarvelin"},
                    // Joined with a backslash this still names C:\app_icon.png.
                    PathCase{"DriveRoot", L"C:\\Quarvelin.exe", L"C:"},
                    PathCase{"UncShare", L"\\\\server\\share\\Quarvelin.exe", L"\\\\server\\share"},
                    PathCase{"ForwardSlash", L"Z:/opt/game/Quarvelin.exe", L"Z:/opt/game"},
                    PathCase{"NonAscii", L"D:\\Gry\\\u017c\u00f3\u0142w\\Quarvelin.exe", L"D:\\Gry\\\u017c\u00f3\u0142w"},
                    PathCase{"NoSeparator", L"Quarvelin.exe", L""}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.Name); });

TEST(ExecutableDirectory, IsTheDirectoryOfTheRunningProgram) {
  // The buffer has room for four times MAX_PATH, so a long install path is not cut short before
  // the comparison.
  wchar_t module[MAX_PATH * 4] = {};
  const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH * 4);
  ASSERT_GT(length, 0u);
  const std::wstring directory = ExecutableDirectory();
  ASSERT_FALSE(directory.empty());
  // No trailing backslash is allowed, because the directory is later joined with a separator and a
  // doubled one would change the path.
  EXPECT_NE(directory.back(), L'\\');
  // Joining the directory with the module's file name must give back the full module path. This
  // checks the cut without depending on where the test runs.
  EXPECT_EQ(std::filesystem::path(directory) / std::filesystem::path(module).filename(), std::filesystem::path(module));
}

}  // namespace
}  // namespace quarvelin
