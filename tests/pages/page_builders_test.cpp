/*
 * Tests BuildLoaderPage and BuildErrorPage against the templates they fill. Each page is built
 * from a TempDirectory that does or does not hold app_icon.png and tavrilo_logo.png. The tests
 * check three things: that no %NAME% placeholder survives, that each template holds each
 * placeholder the expected number of times, and that the images and theme colour land in the right
 * tags. A missing image leaves an empty src rather than the literal placeholder.
 */
#include "pages/page_builders.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "config/app_constants.h"
#include "pages/page_templates.h"
#include "temp_directory.h"

namespace quarvelin {
namespace {

using testing_support::TempDirectory;

// Counts non-overlapping occurrences, because the search resumes just past each match. For
// example, "aaa" holds "aa" once.
size_t CountOf(std::wstring_view text, std::wstring_view word) {
  size_t count = 0;
  for (size_t at = text.find(word); at != std::wstring_view::npos; at = text.find(word, at + word.size())) ++count;
  return count;
}

bool HasPlaceholder(const std::wstring& page) {
  // Matches a percent sign, an uppercase letter, then uppercase letters or underscores, and a
  // closing percent sign: the shape of each placeholder the tests name. It is static so the
  // pattern is compiled only once.
  static const std::wregex placeholder(L"%[A-Z][A-Z_]*%");
  return std::regex_search(page, placeholder);
}

struct PageCase {
  const char* Name;
  // Both builders take the image directory and return a BuiltPage, so one table can run either of
  // them.
  BuiltPage (*Build)(std::wstring_view);
  bool WithImages;
};

class FinishedPage : public testing::TestWithParam<PageCase> {};

TEST_P(FinishedPage, HoldsNoPlaceholder) {
  TempDirectory directory;
  if (GetParam().WithImages) {
    directory.Write(L"app_icon.png", "icon bytes");
    directory.Write(L"tavrilo_logo.png", "logo bytes");
  }
  // Only Html is checked here; whether any image was reported as left out is not.
  const std::wstring page = GetParam().Build(directory.Native()).Html;
  EXPECT_FALSE(HasPlaceholder(page));
  // rfind from position 0 only matches at the very start, so nothing, not even whitespace, may
  // come before the doctype.
  EXPECT_EQ(page.rfind(L"<!doctype html>", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Pages, FinishedPage,
                         testing::Values(PageCase{"LoaderWithImages", BuildLoaderPage, true},
                                         PageCase{"LoaderWithoutImages", BuildLoaderPage, false},
                                         PageCase{"ErrorWithImages", BuildErrorPage, true},
                                         PageCase{"ErrorWithoutImages", BuildErrorPage, false}),
                         [](const testing::TestParamInfo<PageCase>& info) { return std::string(info.param.Name); });

struct PlaceholderCountCase {
  const char* Name;
  // Points at the template itself, so the counts are taken on the unfilled text.
  const std::wstring_view* Template;
  const wchar_t* Placeholder;
  size_t Count;
};

class TemplatePlaceholders : public testing::TestWithParam<PlaceholderCountCase> {};

// Each placeholder sits where the page needs it, and only there: a missing or
// doubled one would leave a word on screen or an image without a source.
TEST_P(TemplatePlaceholders, OccurAsOftenAsThePageNeedsThem) {
  EXPECT_EQ(CountOf(*GetParam().Template, GetParam().Placeholder), GetParam().Count);
}

INSTANTIATE_TEST_SUITE_P(
    Templates, TemplatePlaceholders,
    testing::Values(PlaceholderCountCase{"LoaderThemeColor", &LoaderPageTemplate, L"%THEME_COLOR%", 1},
                    PlaceholderCountCase{"LoaderAppTitle", &LoaderPageTemplate, L"%APP_TITLE%", 1},
                    PlaceholderCountCase{"LoaderHomeUrl", &LoaderPageTemplate, L"%HOME_URL%", 0},
                    PlaceholderCountCase{"LoaderLogo", &LoaderPageTemplate, L"%LOGO_DATA_URI%", 1},
                    PlaceholderCountCase{"LoaderIcon", &LoaderPageTemplate, L"%ICON_DATA_URI%", 1},
                    PlaceholderCountCase{"ErrorThemeColor", &ErrorPageTemplate, L"%THEME_COLOR%", 2},
                    PlaceholderCountCase{"ErrorAppTitle", &ErrorPageTemplate, L"%APP_TITLE%", 1},
                    PlaceholderCountCase{"ErrorHomeUrl", &ErrorPageTemplate, L"%HOME_URL%", 0},
                    PlaceholderCountCase{"ErrorLogo", &ErrorPageTemplate, L"%LOGO_DATA_URI%", 0},
                    PlaceholderCountCase{"ErrorIcon", &ErrorPageTemplate, L"%ICON_DATA_URI%", 1}),
    [](const testing::TestParamInfo<PlaceholderCountCase>& info) { return std::string(info.param.Name); });

TEST(LoaderPage, EmbedsBothImagesAndTheConstants) {
  TempDirectory directory;
  directory.Write(L"app_icon.png", "abc");
  directory.Write(L"tavrilo_logo.png", "A");
  const std::wstring page = BuildLoaderPage(directory.Native()).Html;
  // The logo holds "A" and the icon holds "abc". Their base64 forms, QQ== and YWJj, tell the two
  // images apart, and the alt text shows which img each one filled.
  EXPECT_NE(page.find(L"<img src=\"data:image/png;base64,QQ==\" alt=\"Tavrilo\">"), std::wstring::npos);
  EXPECT_NE(page.find(L"<img src=\"data:image/png;base64,YWJj\" alt=\"Quarvelin\">"), std::wstring::npos);
  // Checks that the theme colour was filled in. The error page tests expect the same value.
  EXPECT_NE(page.find(L"background: #d4af37;"), std::wstring::npos);
}

TEST(LoaderPage, MissingLogoLeavesAnEmptySplashSource) {
  TempDirectory directory;
  directory.Write(L"app_icon.png", "abc");
  const std::wstring page = BuildLoaderPage(directory.Native()).Html;
  // The logo's placeholder becomes an empty src, not the literal placeholder, while the icon still
  // embeds.
  EXPECT_NE(page.find(L"<img src=\"\" alt=\"Tavrilo\">"), std::wstring::npos);
  EXPECT_NE(page.find(L"<img src=\"data:image/png;base64,YWJj\" alt=\"Quarvelin\">"), std::wstring::npos);
  // The script that posts startGame to the host survives the filling unchanged.
  EXPECT_NE(page.find(L"post(\"startGame\")"), std::wstring::npos);
}

TEST(LoaderPage, HomeUrlPassChangesNothing) {
  // Only the image placeholders differ between template and page when the
  // images are absent; nothing else, and no origin, is inserted.
  TempDirectory directory;
  const std::wstring page = BuildLoaderPage(directory.Native()).Html;
  // With no %HOME_URL% in the template, finding HomeUrl in the page would mean it was inserted
  // outside any placeholder.
  EXPECT_EQ(CountOf(LoaderPageTemplate, L"%HOME_URL%"), 0u);
  EXPECT_EQ(page.find(HomeUrl), std::wstring::npos);
}

TEST(ErrorPage, FillsBothThemeColourOccurrences) {
  TempDirectory directory;
  const std::wstring page = BuildErrorPage(directory.Native()).Html;
  // The two placeholders must become one color rule and one background rule, so a replacement that
  // stops after the first match fails here.
  EXPECT_EQ(CountOf(ErrorPageTemplate, L"%THEME_COLOR%"), 2u);
  EXPECT_EQ(CountOf(page, L"color: #d4af37;"), 1u);
  EXPECT_EQ(CountOf(page, L"background: #d4af37;"), 1u);
  // No icon file was written, so the icon's img keeps an empty source.
  EXPECT_NE(page.find(L"<img src=\"\" alt=\"Quarvelin\">"), std::wstring::npos);
}

TEST(PageTemplates, KeepPolishLettersAndTheEmDash) {
  // The Polish letters are written as escapes, so this check does not depend on how the test
  // source is encoded. A match shows the templates kept the text as UTF-16.
  EXPECT_NE(LoaderPageTemplate.find(L"Ostrze\u017cenie: przeczytaj przed rozpocz\u0119ciem gry"), std::wstring_view::npos);
  EXPECT_NE(LoaderPageTemplate.find(L"objaw\u00f3w \u2014 b\u00f3l oczu"), std::wstring_view::npos);
  EXPECT_NE(LoaderPageTemplate.find(L"NATYCHMIAST"), std::wstring_view::npos);
  EXPECT_NE(ErrorPageTemplate.find(L"Nie mo\u017cna po\u0142\u0105czy\u0107 si\u0119 z serwerem"), std::wstring_view::npos);
  EXPECT_NE(ErrorPageTemplate.find(L"Spr\u00f3buj ponownie"), std::wstring_view::npos);
  // Text only, never a stray carriage return from a CRLF checkout.
  EXPECT_EQ(LoaderPageTemplate.find(L'\r'), std::wstring_view::npos);
}

}  // namespace
}  // namespace quarvelin
