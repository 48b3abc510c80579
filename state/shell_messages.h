// Window messages the web view host sends to the main window. The host knows
// the main window only by its handle; what the window does with a message is
// the desktop shell's business, so the host never needs the shell's code.
#pragma once

#include <windows.h>

namespace quarvelin {

// The web view cannot be brought up: show StartupFailureNoticeContent. Both
// parameters are zero and never read, since another program may send this
// number too.
inline constexpr UINT ShowStartupFailureNoticeMessage = WM_APP + 1;

}  // namespace quarvelin
