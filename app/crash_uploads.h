// Sending the crash dumps of earlier runs to the studio, once the game's page
// has loaded, in the background.
#pragma once

#include <windows.h>

namespace quarvelin {

// Posted to the overlay once it is hidden: by the time it arrives the load's
// completion has been handled, so the shell's state says whether the game's
// page is what the player now sees.
inline constexpr UINT OverlayHiddenMessage = WM_APP + 1;

// Whether the shell's state says the game's own page has loaded: the latest
// navigation went home and no page of the shell's own followed it.
bool GamePageShown();

// Once per run, and only when the build names a crash report URL and no
// policy forbids it: uploads the pending dumps on a worker thread. Returns at
// once; the GUI thread never waits for the upload.
void StartCrashUploadsOnce();

}  // namespace quarvelin
