/*
 * Tests ImageFileToDataUriWithin when there is unlimited room. A file's bytes are read raw and
 * base64-encoded behind a fixed image/png prefix. Anything that cannot be read as a non-empty file
 * gives an empty string: an empty file, a missing file or directory, or a directory with the
 * file's name. Each test writes into its own TempDirectory, so tests share no files on disk.
 */
#include "pages/image_data_uri.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>

#include "temp_directory.h"

namespace quarvelin {
namespace {

using testing_support::TempDirectory;

// Every non-empty result starts with this label, whatever bytes the file holds.
constexpr std::wstring_view Prefix = L"data:image/png;base64,";

// The first bytes of a real PNG: signature and the start of IHDR.
constexpr std::string_view PngStart("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
// This is the base64 of PngStart. Its 16 bytes make five full 3-byte groups plus one leftover
// byte, which gives 20 + 4 characters ending in two padding signs.
constexpr std::wstring_view PngStartBase64 = L"iVBORw0KGgoAAAANSUhEUg==";

// The data URI of a file when there is room for any size.
std::wstring UriOf(const std::wstring& directory, std::wstring_view fileName) {
  // With the largest size_t as the limit, TooLarge must never be set. The EXPECT catches it if it
  // is, and the caller still gets the Uri.
  const BoundedDataUri uri = ImageFileToDataUriWithin(directory, fileName, std::numeric_limits<size_t>::max());
  EXPECT_FALSE(uri.TooLarge);
  return uri.Uri;
}

struct FileCase {
  const char* Name;
  std::string Content;
  std::wstring Expected;
};

class DataUriOfFile : public testing::TestWithParam<FileCase> {};

TEST_P(DataUriOfFile, EncodesTheRawBytes) {
  TempDirectory directory;
  // Every case uses the same file name, but each gets a fresh directory, so no earlier case's
  // content can be read.
  directory.Write(L"image.png", GetParam().Content);
  EXPECT_EQ(UriOf(directory.Native(), L"image.png"), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataUriOfFile,
    testing::Values(
        // Never the bare prefix.
        FileCase{"EmptyFile", "", L""},
        FileCase{"OneByte", "A", std::wstring(Prefix) + L"QQ=="},
        FileCase{"ThreeBytes", "abc", std::wstring(Prefix) + L"YWJj"},
        // Labelled image/png whatever it holds.
        FileCase{"NotAPng", "hello", std::wstring(Prefix) + L"aGVsbG8="},
        // Raw bytes: no newline translation of CR LF or a lone LF.
        FileCase{"PngSignatureBytesUntranslated", std::string(PngStart), std::wstring(Prefix) + std::wstring(PngStartBase64)},
        FileCase{"ControlZIsNotTheEnd", std::string("a\x1a" "b", 3), std::wstring(Prefix) + L"YRpi"}),
    [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.Name); });

TEST(ImageFileToDataUriWithin, MissingFileGivesEmpty) {
  TempDirectory directory;
  EXPECT_EQ(UriOf(directory.Native(), L"app_icon.png"), L"");
}

TEST(ImageFileToDataUriWithin, MissingDirectoryGivesEmpty) {
  TempDirectory directory;
  // This subdirectory was never created, so the directory itself is missing, not only the file.
  EXPECT_EQ(UriOf(directory.Native() + L"\\absent", L"app_icon.png"), L"");
}

TEST(ImageFileToDataUriWithin, ReadsFromADirectoryWithNonAsciiName) {
  TempDirectory directory;
  const std::wstring polish = L"gra \u017c\u00f3\u0142\u0107 \u2014 \u0119\u0105";
  // Write creates the non-ASCII subdirectory first. The read must then reach the file through the
  // wide path and return the same bytes.
  directory.Write(std::filesystem::path(polish) / L"app_icon.png", PngStart);
  EXPECT_EQ(UriOf(directory.Native() + L"\\" + polish, L"app_icon.png"),
            std::wstring(Prefix) + std::wstring(PngStartBase64));
}

TEST(ImageFileToDataUriWithin, DirectoryNamedLikeTheFileGivesEmpty) {
  TempDirectory directory;
  // The name exists but is a directory. The expected result is the same empty string as for a
  // missing file.
  std::filesystem::create_directories(directory.Path() / L"app_icon.png");
  EXPECT_EQ(UriOf(directory.Native(), L"app_icon.png"), L"");
}

TEST(ImageFileToDataUriWithin, ReadsTheFileAgainOnEveryCall) {
  TempDirectory directory;
  directory.Write(L"logo.png", "A");
  const std::wstring first = UriOf(directory.Native(), L"logo.png");
  // The file is overwritten after the first call. The second result must show the new bytes, so
  // nothing read earlier may be reused between calls.
  directory.Write(L"logo.png", "abc");
  EXPECT_EQ(first, std::wstring(Prefix) + L"QQ==");
  EXPECT_EQ(UriOf(directory.Native(), L"logo.png"), std::wstring(Prefix) + L"YWJj");
}

}  // namespace
}  // namespace quarvelin
