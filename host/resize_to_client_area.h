// Keeps the web view and the overlay over the main window's whole client area.
#pragma once

namespace quarvelin {

// Fits the web view's bounds and the overlay's size to the main window's
// client area; does nothing until the controller is kept.
void ResizeToClientArea();

}  // namespace quarvelin
