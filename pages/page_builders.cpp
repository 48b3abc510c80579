#include "pages/page_builders.h"

#include <utility>

#include "config/app_constants.h"
#include "pages/executable_directory.h"
#include "pages/image_data_uri.h"
#include "pages/page_templates.h"
#include "pages/replace_all.h"

namespace quarvelin {

namespace {

// Nothing is cached: a replaced image on disk shows in the next page built.
std::wstring DataUriIn(std::wstring_view directory, std::wstring_view fileName) {
  if (directory.empty()) return {};
  return ImageFileToDataUriIn(directory, fileName);
}

}  // namespace

std::wstring BuildLoaderPageHtmlIn(std::wstring_view imageDirectory) {
  std::wstring html(LoaderPageTemplate);
  html = ReplaceAll(std::move(html), L"%THEME_COLOR%", ThemeColor);
  html = ReplaceAll(std::move(html), L"%APP_TITLE%", AppTitle);
  html = ReplaceAll(std::move(html), L"%HOME_URL%", HomeUrl);
  html = ReplaceAll(std::move(html), L"%LOGO_DATA_URI%", DataUriIn(imageDirectory, LogoFileName));
  html = ReplaceAll(std::move(html), L"%ICON_DATA_URI%", DataUriIn(imageDirectory, AppIconFileName));
  return html;
}

std::wstring BuildErrorPageHtmlIn(std::wstring_view imageDirectory) {
  std::wstring html(ErrorPageTemplate);
  html = ReplaceAll(std::move(html), L"%THEME_COLOR%", ThemeColor);
  html = ReplaceAll(std::move(html), L"%APP_TITLE%", AppTitle);
  html = ReplaceAll(std::move(html), L"%ICON_DATA_URI%", DataUriIn(imageDirectory, AppIconFileName));
  return html;
}

std::wstring BuildLoaderPageHtml() { return BuildLoaderPageHtmlIn(ExecutableDirectory()); }

std::wstring BuildErrorPageHtml() { return BuildErrorPageHtmlIn(ExecutableDirectory()); }

}  // namespace quarvelin
