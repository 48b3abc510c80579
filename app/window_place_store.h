// The edge of the window's place: the registry under HKCU and the monitors.
#pragma once

#include <windows.h>

#include <optional>
#include <vector>

#include "app/window_place.h"

namespace quarvelin {

// What the last closing kept, or nothing when a value is missing or of
// another type.
std::optional<SavedWindowPlace> ReadSavedWindowPlace();
// Keeps the window's current normal rectangle and maximised state.
void SaveWindowPlace(HWND window);
// The rectangles of every monitor attached to the desktop.
std::vector<RECT> MonitorRects();

// Shows the window at the place the player left it (see PlacementForStart),
// or with ShowWindow(showState) where it was created.
void ShowWindowAtStartPlace(HWND window, int showState);

}  // namespace quarvelin
