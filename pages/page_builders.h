// The finished start-up and connection-error pages, handed to the web view's
// NavigateToString.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quarvelin {

// A finished page, and what had to be left out of it.
struct BuiltPage {
  std::wstring Html;
  // One line for each image that is not in the page: which file and why
  // (it would take the page past the web view's limit, or there was no
  // memory to embed it). Empty when every image that exists is embedded.
  std::vector<std::wstring> LeftOut;
};

// The start-up page (warning, splash, loading bar) with the theme colour, the
// title and both images from the given directory filled in; with an empty
// directory, without images. Images go in in the page's order (the logo, then
// the icon) while they fit: the page never exceeds NavigateToStringMaxUnits,
// and an image that would push it past is left out. Only when even the bare
// template cannot be copied does std::bad_alloc reach the caller.
BuiltPage BuildLoaderPage(std::wstring_view imageDirectory);

// The connection-error page with its retry button and the icon, the same way.
BuiltPage BuildErrorPage(std::wstring_view imageDirectory);

}  // namespace quarvelin
