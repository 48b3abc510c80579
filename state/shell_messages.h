// Window messages the web view host sends to the main window. The host knows
// the main window only by its handle; what the window does with a message is
// the desktop shell's business, so the host never needs the shell's code.
#pragma once

#include <windows.h>

namespace quarvelin {

// The web view cannot be brought up. lParam points to the text to show, a
// null-terminated wide string that lives for the duration of the call: send it
// (SendMessageW), never post it.
inline constexpr UINT ShowStartupFailureNoticeMessage = WM_APP + 1;

}  // namespace quarvelin
