// The three event handlers that run the shell's screen state machine: the
// start-up page asks to start the game, the overlay covers the game's load,
// and a failed load shows the error page, whose button asks again.
#pragma once

#include <windows.h>

#include "webview/webview_interfaces.h"

namespace quarvelin {

HRESULT OnNavigationStarting(ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args);
HRESULT OnNavigationCompleted(ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args);
HRESULT OnWebMessageReceived(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args);

// Shows the overlay over the whole client area and navigates to HomeUrl.
void ShowOverlayAndGoHome();

// Shows the start-up page: with the images that fit, and if the web view
// refuses that, without images. Returns the failure when not even that could
// be built (E_OUTOFMEMORY) or shown; the caller then tells the player, since
// without the start-up page the window would stay blank for good.
HRESULT ShowLoaderPage();

}  // namespace quarvelin
