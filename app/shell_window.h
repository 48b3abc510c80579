// The main window: its class and procedure.
#pragma once

#include <windows.h>

namespace quarvelin {

// Registers the main window class, then the overlay class.
void RegisterShellWindowClasses(HINSTANCE instance, HICON appIcon);

// Creates ShellWindow and its hidden child OverlayWindow and stores both.
// False when the main window could not be created (GetLastError says why);
// the overlay is then not attempted.
bool CreateShellWindows(HINSTANCE instance);

LRESULT CALLBACK ShellWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace quarvelin
