// Strings the web view hands back are the caller's to free with
// CoTaskMemFree; this takes one over as an owned string.
#pragma once

#include <string>

namespace quarvelin {

// Copies the text (null reads as empty) and frees the runtime's buffer.
std::wstring TakeCoTaskString(wchar_t* text);

}  // namespace quarvelin
