// The main window: its class, procedure and the layout that keeps the web
// view and the overlay over its whole client area.
#pragma once

#include <windows.h>

namespace quarvelin {

// Registers the main window class, then the overlay class.
void RegisterShellWindowClasses(HINSTANCE instance, HICON appIcon);

// Creates ShellWindow and its hidden child OverlayWindow and stores both.
void CreateShellWindows(HINSTANCE instance);

LRESULT CALLBACK ShellWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Fits the web view's bounds and the overlay's size to the main window's
// client area; does nothing until the controller is kept.
void ResizeToClientArea();

}  // namespace quarvelin
