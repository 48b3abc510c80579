#include "app/overlay_window.h"

#include "app/crash_uploads.h"
#include "app/update_check_start.h"
#include "config/app_constants.h"
#include "state/gdiplus_api.h"
#include "state/shell_state.h"

namespace quarvelin {

namespace {

// An image whose file never loaded has no native image behind it, so its type
// stays unknown. (Its last status cannot be used: reading it resets it, so the
// second paint would see success.)
bool IsDrawable(const Gdiplus::Image* image) {
  return image != nullptr && const_cast<Gdiplus::Image*>(image)->GetType() != Gdiplus::ImageTypeUnknown;
}

void PaintOverlay(HWND window) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  RECT client{};
  GetClientRect(window, &client);
  {
    Gdiplus::Graphics graphics(dc);
    Gdiplus::SolidBrush brush(
        Gdiplus::Color(BackgroundColour.Alpha, BackgroundColour.Red, BackgroundColour.Green, BackgroundColour.Blue));
    graphics.FillRectangle(&brush, 0, 0, client.right, client.bottom);
    if (IsDrawable(AppIconImage.get())) {
      const IconRect icon = OverlayIconRect(client.right, client.bottom);
      graphics.DrawImage(AppIconImage.get(), icon.X, icon.Y, icon.Width, icon.Height);
    }
    // The brush goes before the graphics object (reverse order of creation),
    // and both before the device context is handed back: GDI+ may use the
    // context until its graphics object is deleted.
  }
  EndPaint(window, &paint);
}

}  // namespace

IconRect OverlayIconRect(int clientWidth, int clientHeight) {
  return IconRect{(clientWidth - OverlayIconSize) / 2, (clientHeight - OverlayIconSize) / 2, OverlayIconSize,
                  OverlayIconSize};
}

LRESULT CALLBACK OverlayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PaintOverlay(window);
    return 0;
  }
  // The overlay comes down when a load under it completes; only once that
  // completion is handled does the state tell the game from the error page.
  if (message == WM_SHOWWINDOW && wParam == FALSE && lParam == 0) PostMessageW(window, OverlayHiddenMessage, 0, 0);
  if (message == OverlayHiddenMessage) {
    if (GamePageShown()) {
      StartCrashUploadsOnce();
      StartUpdateCheckOnce();
    }
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace quarvelin
