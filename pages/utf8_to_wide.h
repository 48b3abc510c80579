// UTF-8 to UTF-16 conversion for everything handed to the platform and the
// web view.
#pragma once

#include <string>
#include <string_view>

namespace quarvelin {

// Converts UTF-8 bytes to UTF-16. Invalid bytes become U+FFFD replacement
// characters; the result is never empty for non-empty input. Input must be
// shorter than 2^31 bytes.
std::wstring Utf8ToWide(std::string_view utf8);

}  // namespace quarvelin
