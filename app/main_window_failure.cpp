/*
 * Builds the text shown when the main window cannot be created, and reports it to the debugger and
 * in a message box before the start ends with its failure exit code.
 */
#include "app/main_window_failure.h"

#include <string>

#include "base/debug_line.h"
#include "base/format_hresult_hex.h"
#include "config/app_constants.h"

namespace quarvelin {

std::wstring MainWindowFailureMessage(DWORD error) {
  std::wstring text = L"Quarvelin could not open its window";
  // A window procedure that refuses creation leaves no error code behind.
  if (error != ERROR_SUCCESS) {
    text += L" (error ";
    // Wrapped as an HRESULT so the shared formatter shows it.
    text += HresultText(HRESULT_FROM_WIN32(error));
    text += L")";
  }
  text += L". Restart the computer and start Quarvelin again.";
  return text;
}

int ReportMainWindowFailure(DWORD error) {
  const std::wstring message = MainWindowFailureMessage(error);
  WriteDebugLine(message);
  const std::wstring title(AppTitle);
  // No owner, as no window exists; the call returns only once the box is dismissed.
  MessageBoxW(nullptr, message.c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  return MainWindowFailureExitCode;
}

}  // namespace quarvelin
