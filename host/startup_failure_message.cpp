#include "host/startup_failure_message.h"

#include <string>

#include "base/debug_line.h"
#include "base/format_hresult_hex.h"
#include "state/shell_messages.h"
#include "state/shell_state.h"

namespace quarvelin {

bool IsRuntimeMissing(HRESULT result) {
  switch (static_cast<unsigned long>(result)) {
    case 0x80070002UL:  // ERROR_FILE_NOT_FOUND
    case 0x80070003UL:  // ERROR_PATH_NOT_FOUND
    case 0x8007007EUL:  // ERROR_MOD_NOT_FOUND
    case 0x80070490UL:  // ERROR_NOT_FOUND
      return true;
    default:
      return false;
  }
}

std::wstring StartupFailureMessage(HRESULT result) {
  const std::wstring code = HresultText(result);
  std::wstring text = L"Quarvelin could not start: ";
  text += IsRuntimeMissing(result) ? L"no web view runtime found" : L"the web view runtime failed to start";
  text += L" (error ";
  text += code;
  text += L").";
  return text;
}

void ReportStartupFailure(HRESULT result) {
  const std::wstring message = StartupFailureMessage(result);
  WriteDebugLine(message);
  StartupFailureNoticeContent = message + L"\n\nClose this window to quit.";
  // A web view brought up again after its browser exited had the overlay up;
  // the notice must not be hidden under it.
  GoHomeOnceSetUp = false;
  if (OverlayWindow != nullptr) ShowWindow(OverlayWindow, SW_HIDE);
  if (ShellWindow != nullptr) SendMessageW(ShellWindow, ShowStartupFailureNoticeMessage, 0, 0);
}

}  // namespace quarvelin
