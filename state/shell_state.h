// The shell's process-wide state. Touched only by the GUI thread.
//
// The controller is defined before the web view on purpose: static objects
// are torn down in reverse order, so the web view is released first, and
// both only after wWinMain has returned (GDI+ is down, the window is gone).
#pragma once

#include <windows.h>
#include <wrl/client.h>

#include <memory>

#include "state/gdiplus_api.h"
#include "webview/webview_interfaces.h"

namespace quarvelin {

extern HWND ShellWindow;
extern HWND OverlayWindow;
extern ULONG_PTR GdiplusToken;
// Null only when the image object could not be allocated; otherwise it exists
// even when app_icon.png failed to load, and carries that failure.
extern std::unique_ptr<Gdiplus::Image> AppIconImage;
extern Microsoft::WRL::ComPtr<ICoreWebView2Controller> WebViewController;
extern Microsoft::WRL::ComPtr<ICoreWebView2> WebView;
// True when the latest navigation start was for a URI under HomeUrl.
extern bool IsHomeNavigation;
// Home navigations started by ShowOverlayAndGoHome that have not completed.
// The overlay covers exactly these; a completion while more than one is
// outstanding belongs to a navigation that a newer one superseded.
extern int PendingHomeNavigations;

}  // namespace quarvelin
