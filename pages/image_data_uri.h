// PNG files beside the executable, turned into data URIs for the pages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quarvelin {

// A data URI no longer than a given number of UTF-16 units.
struct BoundedDataUri {
  std::wstring Uri;       // empty when missing, unreadable, empty or too large
  bool TooLarge = false;  // the file's data URI would be longer than allowed
};

// "data:image/png;base64," followed by the base64 of the file's bytes, for a
// place that holds at most maxUnits. Empty when the file is missing,
// unreadable or empty (never the bare prefix); the media type is image/png
// whatever the file holds. A file whose data URI would not fit is read no
// further than one byte past what fits, and gives an empty URI marked too
// large.
BoundedDataUri ImageFileToDataUriWithin(std::wstring_view directory, std::wstring_view fileName, size_t maxUnits);

// The most file bytes whose data URI fits in maxUnits.
size_t MaxImageBytesWithin(size_t maxUnits);

}  // namespace quarvelin
