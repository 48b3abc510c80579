// Reads what a crash report says from the minidump itself, so a dump that
// travelled without its text file still tells its release, time and place.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "crash/crash_report.h"

namespace quarvelin {

// The dump's facts, or nothing when the file is not a readable minidump with
// an exception in it. Loads dbghelp.dll from the system folder for the call.
std::optional<CrashFacts> ReadCrashDump(const std::wstring& path);

// The dumps in the folder, newest first (full paths).
std::vector<std::wstring> ListCrashDumps(const std::wstring& folder);

}  // namespace quarvelin
