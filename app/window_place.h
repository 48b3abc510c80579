// Where the main window opens: the place the player left it, when a monitor
// still shows it. The decision is plain data in and out; the registry and the
// monitors are read at the edge (window_place_store.h).
#pragma once

#include <windows.h>

#include <optional>
#include <vector>

namespace quarvelin {

// The window's normal (restored) rectangle and whether it was maximised.
struct SavedWindowPlace {
  RECT Normal{};
  bool Maximised = false;
};

// What the window was at closing: its placement as GetWindowPlacement gives it.
SavedWindowPlace SavedPlaceFromPlacement(const WINDOWPLACEMENT& placement);

// The placement to start with, or nothing for today's default (the system's
// position at the initial size, shown in showState). Nothing when there is no
// saved place, when it is empty, or when it meets none of the monitors (one
// was unplugged). The start's show state is kept: started minimised, the
// window starts minimised and restores to the saved place; started normally,
// a window saved maximised starts maximised.
std::optional<WINDOWPLACEMENT> PlacementForStart(const std::optional<SavedWindowPlace>& saved,
                                                 const std::vector<RECT>& monitors, int showState);

}  // namespace quarvelin
