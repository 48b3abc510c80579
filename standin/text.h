// Interface identifiers and result codes as the journal and the scenario write
// them. (UTF-8/UTF-16 conversion and the result code's text are the program's
// own: base/utf_conversion.h, base/format_hresult_hex.h.)
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace quarvelin::standin {

// "c979903e-d4ca-4228-92eb-47ee3fa96eab": lower case, no braces.
std::string FormatGuid(const GUID& id);
// Reads "0x80004005" or a decimal number ("-2147467259"); nothing for anything else.
// Stricter than the loader's WideToInt (which reads like _wtoi): a scenario's
// typo must be reported, not read as a prefix or clamped.
std::optional<HRESULT> ParseHresult(std::string_view text);

}  // namespace quarvelin::standin
