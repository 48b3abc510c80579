// The finished pages stay within what a web view takes through
// NavigateToString: an image that would push a page past it is left out, and
// the page says which.
#include <gtest/gtest.h>

#include <string>

#include "config/app_constants.h"
#include "pages/image_data_uri.h"
#include "pages/page_builders.h"
#include "temp_directory.h"

namespace quarvelin {
namespace {

using testing_support::TempDirectory;

constexpr std::wstring_view Prefix = L"data:image/png;base64,";

bool Has(const std::wstring& page, std::wstring_view text) { return page.find(text) != std::wstring::npos; }

// What a page takes when it carries no image at all.
size_t BareSize(BuiltPage (*build)(std::wstring_view)) { return build(std::wstring_view()).Html.size(); }

TEST(PageSize, AThreeMegabyteLogoIsLeftOutAndTheIconStays) {
  TempDirectory directory;
  directory.Write(L"app_icon.png", "abc");
  directory.Write(L"tavrilo_logo.png", std::string(3'000'000, 'L'));
  const BuiltPage page = BuildLoaderPage(directory.Native());
  EXPECT_LE(page.Html.size(), NavigateToStringMaxUnits);
  EXPECT_TRUE(Has(page.Html, L"<img src=\"\" alt=\"Tavrilo\">"));
  EXPECT_TRUE(Has(page.Html, L"<img src=\"data:image/png;base64,YWJj\" alt=\"Quarvelin\">"));
  ASSERT_EQ(page.LeftOut.size(), 1u);
  EXPECT_EQ(page.LeftOut[0],
            L"Quarvelin: tavrilo_logo.png left out of the start-up page: too large, the page would pass the web "
            L"view's 2 MiB limit");
}

TEST(PageSize, AThreeMegabyteIconIsLeftOutOfTheErrorPage) {
  TempDirectory directory;
  directory.Write(L"app_icon.png", std::string(3'000'000, 'I'));
  const BuiltPage page = BuildErrorPage(directory.Native());
  EXPECT_EQ(page.Html, BuildErrorPage(std::wstring_view()).Html);
  ASSERT_EQ(page.LeftOut.size(), 1u);
  EXPECT_NE(page.LeftOut[0].find(L"app_icon.png left out of the error page"), std::wstring::npos);
}

// At the limit the image goes in; one byte more and it stays out. The room
// for the logo is what the bare page leaves over.
struct BoundaryCase {
  const char* Name;
  long ExtraBytes;
  bool Embedded;
};

class LogoAtTheLimit : public testing::TestWithParam<BoundaryCase> {};

TEST_P(LogoAtTheLimit, FitsExactlyOrIsLeftOut) {
  TempDirectory directory;
  const size_t room = NavigateToStringMaxUnits - BareSize(&BuildLoaderPage);
  const size_t logoBytes = MaxImageBytesWithin(room) + static_cast<size_t>(GetParam().ExtraBytes);
  directory.Write(L"tavrilo_logo.png", std::string(logoBytes, 'L'));
  const BuiltPage page = BuildLoaderPage(directory.Native());
  EXPECT_LE(page.Html.size(), NavigateToStringMaxUnits);
  EXPECT_EQ(page.LeftOut.empty(), GetParam().Embedded);
  EXPECT_EQ(Has(page.Html, L"<img src=\"\" alt=\"Tavrilo\">"), !GetParam().Embedded);
  if (GetParam().Embedded) {
    EXPECT_GT(page.Html.size(), NavigateToStringMaxUnits - 4);
  }
}

INSTANTIATE_TEST_SUITE_P(Boundary, LogoAtTheLimit,
                         testing::Values(BoundaryCase{"at_the_limit", 0, true},
                                         BoundaryCase{"one_byte_more", 1, false}),
                         [](const testing::TestParamInfo<BoundaryCase>& info) { return std::string(info.param.Name); });

TEST(BoundedDataUri, GivesTheSameUriWhenItFitsAndNothingWhenItDoesNot) {
  TempDirectory directory;
  directory.Write(L"six.png", "abcdef");
  const size_t units = Prefix.size() + 8;  // six bytes are eight base64 characters
  const BoundedDataUri fits = ImageFileToDataUriWithin(directory.Native(), L"six.png", units);
  EXPECT_FALSE(fits.TooLarge);
  EXPECT_EQ(fits.Uri, std::wstring(Prefix) + L"YWJjZGVm");
  const BoundedDataUri over = ImageFileToDataUriWithin(directory.Native(), L"six.png", units - 1);
  EXPECT_TRUE(over.TooLarge);
  EXPECT_TRUE(over.Uri.empty());
  EXPECT_FALSE(ImageFileToDataUriWithin(directory.Native(), L"missing.png", units).TooLarge);
}

}  // namespace
}  // namespace quarvelin
