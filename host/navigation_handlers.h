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
// A renderer that died or hangs leaves a dead page: the error page replaces
// it. A browser process that exited takes the web view with it: a new one is
// brought up as at start and goes home. Any other process the runtime brings
// back by itself.
HRESULT OnProcessFailed(ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args);

// The game's load under the overlay ran HomeLoadDeadlineMilliseconds without
// completing: it is stopped and the error page shown; its completion, should
// one still come, changes nothing. The deadline's timer calls it; a test may
// call it in the timer's place. Nothing happens when no home load is pending.
void OnHomeLoadDeadline();

// The id of the deadline's timer on the main window.
inline constexpr UINT_PTR HomeLoadDeadlineTimerId = 0x5144;

// Shows the overlay over the whole client area, navigates to HomeUrl and
// (re)starts the load's deadline.
void ShowOverlayAndGoHome();

// Shows the start-up page: with the images that fit, and if the web view
// refuses that, without images. Returns the failure when not even that could
// be built (E_OUTOFMEMORY) or shown; the caller then tells the player, since
// without the start-up page the window would stay blank for good.
HRESULT ShowLoaderPage();

}  // namespace quarvelin
