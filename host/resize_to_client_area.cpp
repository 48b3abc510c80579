/*
 * Fits the web view's bounds to the main window's client area and, when an overlay window exists,
 * sizes it to match.
 */
#include "host/resize_to_client_area.h"

#include <windows.h>

#include "state/shell_state.h"

namespace quarvelin {

void ResizeToClientArea() {
  if (!WebViewController) return;
  RECT client{};
  GetClientRect(ShellWindow, &client);
  WebViewController->put_Bounds(client);
  if (OverlayWindow != nullptr) {
    SetWindowPos(OverlayWindow, nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

}  // namespace quarvelin
