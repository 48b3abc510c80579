// Text helpers at the stand-in's edges: the journal is UTF-8, the interfaces
// are UTF-16, and result codes and interface identifiers are written as text.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace quarvelin::standin {

std::string WideToUtf8(std::wstring_view text);
std::wstring Utf8ToWideText(std::string_view text);

// "0x80004005": eight upper-case hex digits.
std::string FormatHresult(HRESULT value);
// "c979903e-d4ca-4228-92eb-47ee3fa96eab": lower case, no braces.
std::string FormatGuid(const GUID& id);
// Reads "0x80004005" or a decimal number ("-2147467259"); nothing for anything else.
std::optional<HRESULT> ParseHresult(std::string_view text);

// A copy in memory from CoTaskMemAlloc, as the runtime hands strings to its
// caller, who frees them with CoTaskMemFree; null when memory is exhausted.
LPWSTR CoTaskMemDuplicate(std::wstring_view text);

}  // namespace quarvelin::standin
