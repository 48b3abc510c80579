#include "app/shell_window.h"

#include "app/overlay_window.h"
#include "app/startup_failure_notice.h"
#include "app/window_place_store.h"
#include "config/app_constants.h"
#include "crash/crash_handler.h"
#include "host/resize_to_client_area.h"
#include "host/window_requests.h"
#include "state/shell_messages.h"
#include "state/shell_state.h"

namespace quarvelin {

namespace {

COLORREF BackgroundColorRef() { return RGB(BackgroundColour.Red, BackgroundColour.Green, BackgroundColour.Blue); }

// The notice reads in the theme colour on the window's own background.
LRESULT ColourStartupFailureNotice(HWND window, HDC dc) {
  SetTextColor(dc, RGB(ThemeColorRgba.Red, ThemeColorRgba.Green, ThemeColorRgba.Blue));
  SetBkColor(dc, BackgroundColorRef());
  return static_cast<LRESULT>(GetClassLongPtrW(window, GCLP_HBRBACKGROUND));
}

// The main window has no control of its own to type into: whenever it would
// hold the keyboard focus, the focus belongs to the web view, so the game's
// keys still reach it after the player switched away and back.
void MoveFocusIntoWebView() {
  if (WebViewController) WebViewController->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

// The runtime places its menus and input-method windows in screen
// coordinates; it learns of a move of the main window only from the shell.
void NotifyWebViewOfMove() {
  if (WebViewController) WebViewController->NotifyParentWindowPositionChanged();
}

}  // namespace

void RegisterShellWindowClasses(HINSTANCE instance, HICON appIcon) {
  WNDCLASSEXW main{};
  main.cbSize = sizeof(main);
  main.style = 0;
  // Guarded: a fault inside either procedure reaches the crash handler even
  // where the system would swallow it on the way back from a callback.
  main.lpfnWndProc = GuardedWindowProcedure<&ShellWindowProc>;
  main.hInstance = instance;
  main.hIcon = appIcon;
  main.hIconSm = appIcon;
  main.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // Never deleted: the class lives as long as the process.
  main.hbrBackground = CreateSolidBrush(BackgroundColorRef());
  main.lpszClassName = MainWindowClassName;
  RegisterClassExW(&main);

  WNDCLASSEXW overlay{};
  overlay.cbSize = sizeof(overlay);
  overlay.style = 0;
  overlay.lpfnWndProc = GuardedWindowProcedure<&OverlayWindowProc>;
  overlay.hInstance = instance;
  overlay.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  overlay.lpszClassName = OverlayWindowClassName;
  RegisterClassExW(&overlay);
}

bool CreateShellWindows(HINSTANCE instance) {
  ShellWindow = CreateWindowExW(0, MainWindowClassName, AppTitle.data(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, InitialWindowWidth, InitialWindowHeight, nullptr, nullptr, instance,
                                nullptr);
  if (ShellWindow == nullptr) return false;
  OverlayWindow = CreateWindowExW(0, OverlayWindowClassName, L"", WS_CHILD, 0, 0, InitialWindowWidth,
                                  InitialWindowHeight, ShellWindow, nullptr, instance, nullptr);
  return true;
}

LRESULT CALLBACK ShellWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      ResizeToClientArea();
      FitStartupFailureNotice(window);
      return 0;
    case ShowStartupFailureNoticeMessage:
      // Only the shell's own text: the parameters may come from any program.
      if (!StartupFailureNoticeContent.empty()) ShowStartupFailureNotice(window, StartupFailureNoticeContent);
      return 0;
    case WM_ACTIVATE:
      // The default processing would give the main window itself the focus;
      // with a web view it goes there instead. A minimised window takes none.
      if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0 && WebViewController) {
        MoveFocusIntoWebView();
        return 0;
      }
      break;
    case WM_SETFOCUS:
      MoveFocusIntoWebView();
      return 0;
    // Every move of the window, dragged or placed, ends in WM_MOVE (the default
    // processing of WM_WINDOWPOSCHANGED sends it); WM_MOVING comes during a
    // drag, before the window is drawn in its new place.
    case WM_MOVE:
      NotifyWebViewOfMove();
      return 0;
    case WM_MOVING:
      NotifyWebViewOfMove();
      break;
    case WM_DESTROY:
      // Back where it was before full screen, if it covers the monitor now:
      // the window the player closes is the one they had.
      LeaveFullScreen();
      // That place is kept for the next start.
      SaveWindowPlace(window);
      PostQuitMessage(0);
      return 0;
    case WM_CTLCOLORSTATIC:
      if (reinterpret_cast<HWND>(lParam) == FindStartupFailureNotice(window)) {
        return ColourStartupFailureNotice(window, reinterpret_cast<HDC>(wParam));
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace quarvelin
