// Looking for an update once per run, after the game's page has loaded, on a
// worker thread: nothing of it delays or blocks the pages, the overlay or the
// game, and the GUI thread never waits on the network.
#pragma once

#include <string>

#include "update/update_check.h"

namespace quarvelin {

// The one debugger line a check ends with: the decision and its reason.
std::wstring UpdateCheckDebugLine(const UpdateCheckReport& report);

// Once per run: starts the check (URL choice, manifest, download, staging) in
// the background and returns at once.
void StartUpdateCheckOnce();

}  // namespace quarvelin
