// The finished start-up and connection-error pages, handed to the web view's
// NavigateToString.
#pragma once

#include <string>
#include <string_view>

namespace quarvelin {

// The start-up page (warning, splash, loading bar) with the theme colour, the
// title and both images from the executable's directory filled in.
std::wstring BuildLoaderPageHtml();

// The connection-error page with its retry button, icon from the
// executable's directory.
std::wstring BuildErrorPageHtml();

// The same pages with the images read from the given directory.
std::wstring BuildLoaderPageHtmlIn(std::wstring_view imageDirectory);
std::wstring BuildErrorPageHtmlIn(std::wstring_view imageDirectory);

}  // namespace quarvelin
