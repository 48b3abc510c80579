// The plain-words notice the main window shows when the web view cannot be
// brought up, so that the player never sits in front of a silent blank
// window. It exists only in that failed state; the normal path never has it.
#pragma once

#include <windows.h>

#include <string>

namespace quarvelin {

// Child-window identifier of the notice (a static text control).
inline constexpr int StartupFailureNoticeId = 0x5100;

// Where the notice goes in a client area: a centred band with a margin.
RECT StartupFailureNoticeRect(int clientWidth, int clientHeight);

// Shows the text in the main window, creating the notice or replacing its
// text when it already exists.
void ShowStartupFailureNotice(HWND shellWindow, const std::wstring& text);

// Refits the notice to the client area; does nothing when there is none.
void FitStartupFailureNotice(HWND shellWindow);

// The notice control of the window, or null.
HWND FindStartupFailureNotice(HWND shellWindow);

}  // namespace quarvelin
