/*
 * Picks the main window's first show state from the start-up information.
 */
#include "app/show_state.h"

namespace quarvelin {

int ShowStateFromStartupInfo(const STARTUPINFOW& startup) {
  if ((startup.dwFlags & STARTF_USESHOWWINDOW) != 0) return startup.wShowWindow;
  return SW_SHOWDEFAULT;
}

}  // namespace quarvelin
