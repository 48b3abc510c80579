// The shell's spine: start-up, the message loop and the way out, all on the
// calling thread, which becomes the GUI thread.
#pragma once

#include <windows.h>

namespace quarvelin {

// Runs the shell until its main window is closed and returns the process's
// exit code: 0 after a normal close, MainWindowFailureExitCode when the main
// window could not be created.
int RunShell(HINSTANCE instance, int showState);

}  // namespace quarvelin
