// The native loading overlay: a child of the main window that covers the web
// view with the background colour and the centred icon while the game loads.
#pragma once

#include <windows.h>

namespace quarvelin {

struct IconRect {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  friend bool operator==(const IconRect&, const IconRect&) = default;
};

// Where the 96-by-96 icon goes in a client area of the given size: centred,
// with truncating division, so it is clipped evenly when the area is smaller.
IconRect OverlayIconRect(int clientWidth, int clientHeight);

LRESULT CALLBACK OverlayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace quarvelin
