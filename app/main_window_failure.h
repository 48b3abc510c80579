// What the player is told when the main window cannot be created. There is no
// window to show the start-up notice in, and a process with no window would
// sit in its message loop unseen for ever, so the shell says so in a message
// box and ends.
#pragma once

#include <windows.h>

#include <string>

namespace quarvelin {

// The exit code of a start that never had a window.
inline constexpr int MainWindowFailureExitCode = 1;

// The plain-words text with the system error when there is one, e.g.
// "Quarvelin could not open its window (error 0x8007057F). ..."
std::wstring MainWindowFailureMessage(DWORD error);

// Writes the message to the debugger output, shows it in a message box, and
// returns MainWindowFailureExitCode once the player has read it.
int ReportMainWindowFailure(DWORD error);

}  // namespace quarvelin
