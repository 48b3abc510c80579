// ReadEnvironmentVariable: one process environment variable, read the way the
// loader needs it (present-but-empty differs from absent); the stand-in reads
// its variables with it too.
#pragma once

#include <optional>
#include <string>

namespace quarvelin {

// The variable's text, or nothing when it does not exist. The size is asked
// first and the text read second; a variable that grew in between so that it
// no longer fits, or vanished, counts as absent. Texts up to the system's
// 32,767-character limit are read whole.
std::optional<std::wstring> ReadEnvironmentVariable(const wchar_t* name);

}  // namespace quarvelin
