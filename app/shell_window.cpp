#include "app/shell_window.h"

#include "app/overlay_window.h"
#include "app/startup_failure_notice.h"
#include "config/app_constants.h"
#include "crash/crash_handler.h"
#include "host/resize_to_client_area.h"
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
    case WM_DESTROY:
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
