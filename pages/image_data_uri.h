// PNG files beside the executable, turned into data URIs for the pages.
#pragma once

#include <string>
#include <string_view>

namespace quarvelin {

// "data:image/png;base64," followed by the base64 of the file's bytes, or an
// empty string when the file is missing, unreadable or empty (never the bare
// prefix). The media type is image/png whatever the file holds.
std::wstring ImageFileToDataUriIn(std::wstring_view directory, std::wstring_view fileName);

// The same for a file in the executable's directory.
std::wstring ImageFileToDataUri(std::wstring_view fileName);

}  // namespace quarvelin
