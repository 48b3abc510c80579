// The eight-digit upper-case hex text of a 32-bit result code, as the loader's
// diagnostic lines write it after "hr=0x".
#pragma once

#include <windows.h>

#include <string>

namespace quarvelin {

// Always 8 characters with leading zeros: 0x80070002 gives "80070002".
std::wstring FormatHresultHex(HRESULT value);

}  // namespace quarvelin
