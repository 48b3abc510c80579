/*
 * Builds the start-up and error pages from the embedded templates. Fixed text placeholders are
 * substituted first, then FillImages replaces each image placeholder with a data URI sized to the
 * room left under NavigateToStringMaxUnits. Images are handled in list order, so earlier images
 * take room first. Any image left out, for size or for memory, adds a line to BuiltPage::LeftOut.
 */
#include "pages/page_builders.h"

#include <initializer_list>
#include <new>
#include <utility>

#include "config/app_constants.h"
#include "pages/image_data_uri.h"
#include "pages/page_templates.h"
#include "pages/replace_all.h"

namespace quarvelin {

namespace {

struct ImageSlot {
  std::wstring_view Placeholder;
  std::wstring_view FileName;
};

// Counts non-overlapping occurrences by resuming after each match, which is the same way
// ReplaceAll consumes them.
size_t CountOf(std::wstring_view text, std::wstring_view word) {
  size_t count = 0;
  for (size_t at = text.find(word); at != std::wstring_view::npos; at = text.find(word, at + word.size())) ++count;
  return count;
}

std::wstring LeftOutLine(std::wstring_view fileName, std::wstring_view pageName, std::wstring_view why) {
  std::wstring line = L"Quarvelin: ";
  line += fileName;
  line += L" left out of the ";
  line += pageName;
  line += L": ";
  line += why;
  return line;
}

// Fills the image placeholders in order while the page stays within what the
// web view takes. Nothing is cached: a replaced image on disk shows in the
// next page built.
BuiltPage FillImages(std::wstring html, std::wstring_view directory, std::wstring_view pageName,
                     std::initializer_list<ImageSlot> images) {
  BuiltPage page;
  // The page with every image left out; each image embedded adds to it.
  size_t size = html.size();
  for (const ImageSlot& image : images) size -= CountOf(html, image.Placeholder) * image.Placeholder.size();

  for (const ImageSlot& image : images) {
    const size_t occurrences = CountOf(html, image.Placeholder);
    std::wstring uri;
    // With no directory, or when the placeholder is absent, uri stays empty and the placeholder is
    // erased without any file being read; the occurrence check also keeps the division below from
    // dividing by zero.
    if (!directory.empty() && occurrences > 0) {
      // Every occurrence gets the same URI, so the spare room is split between them: 900 units
      // spare and three placeholders give each URI 300. A page already at the limit gives 0, and
      // then any non-empty file is reported too large.
      const size_t room = size < NavigateToStringMaxUnits ? (NavigateToStringMaxUnits - size) / occurrences : 0;
      try {
        BoundedDataUri bounded = ImageFileToDataUriWithin(directory, image.FileName, room);
        // TooLarge comes with an empty URI, so the placeholders are still replaced, by nothing.
        if (bounded.TooLarge) {
          page.LeftOut.push_back(LeftOutLine(image.FileName, pageName,
                                             L"too large, the page would pass the web view's 2 MiB limit"));
        }
        uri = std::move(bounded.Uri);
      } catch (const std::bad_alloc&) {
        page.LeftOut.push_back(LeftOutLine(image.FileName, pageName, L"out of memory while embedding it"));
        uri.clear();
      }
    }
    try {
      html = ReplaceAll(html, image.Placeholder, uri);
      // size grows only after the replacement succeeded; on failure the placeholder is erased,
      // which adds nothing, so the total stays right for later images.
      size += occurrences * uri.size();
    } catch (const std::bad_alloc&) {
      page.LeftOut.push_back(LeftOutLine(image.FileName, pageName, L"out of memory while embedding it"));
      // Shrinking in place needs no memory.
      html = ReplaceAll(std::move(html), image.Placeholder, std::wstring_view());
    }
  }
  page.Html = std::move(html);
  return page;
}

}  // namespace

// Text placeholders go in before FillImages, so its size count sees the final text length.
BuiltPage BuildLoaderPage(std::wstring_view imageDirectory) {
  std::wstring html(LoaderPageTemplate);
  html = ReplaceAll(std::move(html), L"%THEME_COLOR%", ThemeColor);
  html = ReplaceAll(std::move(html), L"%APP_TITLE%", AppTitle);
  html = ReplaceAll(std::move(html), L"%HOME_URL%", HomeUrl);
  return FillImages(std::move(html), imageDirectory, L"start-up page",
                    {ImageSlot{L"%LOGO_DATA_URI%", LogoFileName}, ImageSlot{L"%ICON_DATA_URI%", AppIconFileName}});
}

BuiltPage BuildErrorPage(std::wstring_view imageDirectory) {
  std::wstring html(ErrorPageTemplate);
  html = ReplaceAll(std::move(html), L"%THEME_COLOR%", ThemeColor);
  html = ReplaceAll(std::move(html), L"%APP_TITLE%", AppTitle);
  return FillImages(std::move(html), imageDirectory, L"error page",
                    {ImageSlot{L"%ICON_DATA_URI%", AppIconFileName}});
}

}  // namespace quarvelin
