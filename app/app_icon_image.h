// The icon image the overlay paints, read from app_icon.png beside the
// executable.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "state/gdiplus_api.h"

namespace quarvelin {

// directory + "\app_icon.png".
std::wstring AppIconPath(std::wstring_view executableDirectory);

// A GDI+ image constructed from the file. Null only when the image object
// cannot be allocated; a file that does not load still gives an image, which
// carries the failed load.
std::unique_ptr<Gdiplus::Image> LoadAppIconImage(const std::wstring& path);

}  // namespace quarvelin
