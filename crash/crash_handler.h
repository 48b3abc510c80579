// The shell's crash handler: a fault nothing handled, a C++ exception nothing
// caught, and a fault inside one of the shell's window procedures each end in
// a minidump and a short text report under %LOCALAPPDATA%\Quarvelin\Crashes,
// then the process ends.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace quarvelin {

// Installs the unhandled-exception filter, the terminate handler and the
// window procedure fault handler. Cheap: it only reads where dumps go;
// dbghelp.dll is loaded when a crash happens. `version` goes into each report.
void InstallCrashHandler(std::string_view version);

// Where the reports go, from LOCALAPPDATA: empty when that is not set.
std::wstring CrashFolderPath();

// Writes the dump and its report for the exception, then ends the process
// with the exception's code. Only one thread reports; any other that crashes
// meanwhile waits for the end.
[[noreturn]] void ReportCrashAndExit(EXCEPTION_POINTERS* exception);

// Counts the wrapped window procedures running on this thread. A fault while
// any runs is handed to the crash handler before the system can swallow it.
class WindowProcedureScope {
 public:
  WindowProcedureScope() noexcept;
  ~WindowProcedureScope();
  WindowProcedureScope(const WindowProcedureScope&) = delete;
  WindowProcedureScope& operator=(const WindowProcedureScope&) = delete;
};

// A window procedure the crash handler watches: lpfnWndProc =
// GuardedWindowProcedure<&MyWindowProc>.
template <WNDPROC Procedure>
LRESULT CALLBACK GuardedWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const WindowProcedureScope scope;
  return Procedure(window, message, wParam, lParam);
}

}  // namespace quarvelin
