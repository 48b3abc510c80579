// The show state the main window starts in.
#pragma once

#include <windows.h>

namespace quarvelin {

// The one the process was started with when its start-up information carries
// one, else SW_SHOWDEFAULT.
int ShowStateFromStartupInfo(const STARTUPINFOW& startup);

}  // namespace quarvelin
