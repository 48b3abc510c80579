// What the player is told when the web view cannot be brought up.
#pragma once

#include <windows.h>

#include <string>

namespace quarvelin {

// True for the "not found" family of results: no runtime, no client library.
bool IsRuntimeMissing(HRESULT result);

// The plain-words text for a failed start, with the result code, e.g.
// "Quarvelin could not start: no web view runtime found (error 0x80070002)."
std::wstring StartupFailureMessage(HRESULT result);

// Writes the message to the debugger output and shows it in the main window,
// which stays open until the player closes it.
void ReportStartupFailure(HRESULT result);

}  // namespace quarvelin
