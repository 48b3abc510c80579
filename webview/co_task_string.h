// Strings the web view hands back are the caller's to free with
// CoTaskMemFree: TakeCoTaskString takes one over as an owned string, and
// MakeCoTaskString makes one, as a runtime (or a fake of one) hands it out.
#pragma once

#include <string>
#include <string_view>

namespace quarvelin {

// Copies the text (null reads as empty) and frees the runtime's buffer.
std::wstring TakeCoTaskString(wchar_t* text);

// A copy in memory from CoTaskMemAlloc; null when memory is exhausted.
wchar_t* MakeCoTaskString(std::wstring_view text);

}  // namespace quarvelin
