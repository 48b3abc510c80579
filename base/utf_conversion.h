// UTF-8 and UTF-16: the one conversion each way, for everything handed to the
// platform and the web view and everything written out as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace quarvelin {

// Converts UTF-8 bytes to UTF-16. Invalid bytes become U+FFFD replacement
// characters; the result is never empty for non-empty input. Input must be
// shorter than 2^31 bytes.
std::wstring Utf8ToWide(std::string_view utf8);

// Converts UTF-16 to UTF-8. Unpaired surrogates become U+FFFD replacement
// characters. Input must be shorter than 2^31 units.
std::string WideToUtf8(std::wstring_view wide);

}  // namespace quarvelin
