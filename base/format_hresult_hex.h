// The one way result codes are written as text: eight upper-case hex digits,
// after "hr=0x" in the loader's diagnostic lines, and as "0x80004005" in the
// start-up notice, the support tool and the stand-in's journal.
#pragma once

#include <windows.h>

#include <string>

namespace quarvelin {

// Always 8 characters with leading zeros: 0x80070002 gives "80070002".
std::wstring FormatHresultHex(HRESULT value);

// "0x" and the eight digits: 0x80070002 gives "0x80070002", as the shell's
// messages write it (wide) and the journal and the support tool (narrow).
std::wstring HresultText(HRESULT value);
std::string FormatHresult(HRESULT value);

}  // namespace quarvelin
