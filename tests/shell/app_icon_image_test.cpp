// The overlay's icon: decoded once into a 96-by-96 copy, whatever the file's
// size; a missing, unreadable or absurdly large image gives none.
#include "app/app_icon_image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/pages/temp_directory.h"

namespace quarvelin::testing {
namespace {

using testing_support::TempDirectory;

// PNG's encoder in GDI+.
const CLSID PngEncoder = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};

// The fixture starts GDI+ before each test and shuts it down after. The token from startup is the
// one shutdown needs, and the Bitmap and Graphics objects used here depend on that startup.
class AppIcon : public ::testing::Test {
 protected:
  void SetUp() override {
    Gdiplus::GdiplusStartupInput input;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
  }
  void TearDown() override { Gdiplus::GdiplusShutdown(token_); }

  // A PNG of the given size, gold all over.
  std::wstring WritePng(int width, int height) {
    // The file name carries the size, for example 200x100.png, so several PNGs can sit in one
    // directory.
    const std::filesystem::path path = directory_.Path() / (std::to_wstring(width) + L"x" +
                                                            std::to_wstring(height) + L".png");
    {
      Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
      {
        // Graphics lives in its own block so it is released before the bitmap is saved.
        Gdiplus::Graphics graphics(&bitmap);
        Gdiplus::SolidBrush gold(Gdiplus::Color(255, 0xd4, 0xaf, 0x37));
        graphics.FillRectangle(&gold, 0, 0, width, height);
      }
      // EXPECT is used because gtest's ASSERT cannot appear in a function that returns a value.
      EXPECT_EQ(bitmap.Save(path.c_str(), &PngEncoder, nullptr), Gdiplus::Ok);
    }
    return path.wstring();
  }

  TempDirectory directory_{L"icon"};

 private:
  ULONG_PTR token_ = 0;
};

struct UsableCase {
  int Width;
  int Height;
};

class UsableIcon : public AppIcon, public ::testing::WithParamInterface<UsableCase> {};

TEST_P(UsableIcon, IsKeptAsA96By96CopyOfItsPixels) {
  // Square, wide, tall and extreme shapes up to 4096 on a side must all come out 96 by 96.
  const auto image = LoadAppIconImage(WritePng(GetParam().Width, GetParam().Height));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), 96u);
  EXPECT_EQ(image->GetHeight(), 96u);
  Gdiplus::Color centre;
  // The centre pixel, at 48,48 of the 96-by-96 copy, must stay gold and fully opaque.
  ASSERT_EQ(static_cast<Gdiplus::Bitmap*>(image.get())->GetPixel(48, 48, &centre), Gdiplus::Ok);
  // Scaling may round a channel by one.
  EXPECT_NEAR(centre.GetR(), 0xd4, 2);
  EXPECT_NEAR(centre.GetG(), 0xaf, 2);
  EXPECT_NEAR(centre.GetB(), 0x37, 2);
  EXPECT_EQ(centre.GetA(), 255);
}

// Both 4096 by 8 and 8 by 4096 are accepted, so 4096 is within the limit; the failing cases use
// 4097.
INSTANTIATE_TEST_SUITE_P(Sizes, UsableIcon,
                         ::testing::Values(UsableCase{96, 96}, UsableCase{200, 100}, UsableCase{4096, 8},
                                           UsableCase{8, 4096}));

struct UnusableCase {
  const char* Name;
  int Width;   // 0: no PNG written, the bytes below are the file
  int Height;
  std::string Bytes;
};

class UnusableIcon : public AppIcon, public ::testing::WithParamInterface<UnusableCase> {};

TEST_P(UnusableIcon, GivesNoImage) {
  // The missing case writes nothing at all, so this path names a file that does not exist.
  std::wstring path = (directory_.Path() / L"app_icon.png").wstring();
  if (GetParam().Width > 0) {
    path = WritePng(GetParam().Width, GetParam().Height);
  } else if (!GetParam().Bytes.empty()) {
    directory_.Write(L"app_icon.png", GetParam().Bytes);
  }
  EXPECT_EQ(LoadAppIconImage(path), nullptr);
}

// A PNG header that declares the given size, and nothing after it.
std::string PngHeader(std::uint32_t width, std::uint32_t height) {
  // The explicit length of 16 is needed because the literal contains NUL bytes. Width, then
  // height, follow as four bytes each, most significant first: 16000 gives 00 00 3E 80. With the 5
  // bytes after them, the header is 29 bytes long.
  std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (std::uint32_t value : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(value >> shift & 0xff);
  }
  return bytes + std::string("\x08\x06\0\0\0", 5);
}

// The last case is only a header declaring 16000 by 16000, with no pixel data after it, and must
// still give no image.
INSTANTIATE_TEST_SUITE_P(
    Files, UnusableIcon,
    ::testing::Values(UnusableCase{"missing", 0, 0, ""}, UnusableCase{"not_an_image", 0, 0, "not a png image"},
                      UnusableCase{"wider_than_4096", 4097, 1, ""}, UnusableCase{"higher_than_4096", 1, 4097, ""},
                      UnusableCase{"header_declaring_16000_square", 0, 0, PngHeader(16000, 16000)}),
    [](const auto& info) { return std::string(info.param.Name); });

struct HeaderCase {
  const char* Name;
  std::string Bytes;
  std::optional<PixelSize> Size;
};

class PngHeaderSize : public ::testing::TestWithParam<HeaderCase> {};

// The 29-byte header gives its declared size. Cutting it to 23 bytes, one short of 24, gives
// nullopt, and so does a GIF signature of the same length.
TEST_P(PngHeaderSize, IsReadFromTheFirst24Bytes) { EXPECT_EQ(PngPixelSize(GetParam().Bytes), GetParam().Size); }

INSTANTIATE_TEST_SUITE_P(
    Headers, PngHeaderSize,
    ::testing::Values(HeaderCase{"png", PngHeader(16000, 300), PixelSize{16000, 300}},
                      HeaderCase{"short", PngHeader(1, 1).substr(0, 23), std::nullopt},
                      HeaderCase{"not_png", "GIF89a" + std::string(18, '\0'), std::nullopt}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace quarvelin::testing
