// Turns the environment delivered by the loader into a web view hosted in the
// main window, configured, wired to the shell's handlers and showing the
// start-up page.
#pragma once

#include <windows.h>

#include "webview/webview_interfaces.h"

namespace quarvelin {

HRESULT OnEnvironmentCreated(HRESULT errorCode, ICoreWebView2Environment* environment);
HRESULT OnControllerCreated(HRESULT errorCode, ICoreWebView2Controller* controller);

// One-time set-up of the kept web view; called by OnControllerCreated. Returns
// the first failure that leaves the web view unable to run the game (the
// request filter, an event handler, the start-up page); the settings' results
// are not looked at.
HRESULT SetUpWebView();

// Lets a web view whose browser process exited go, and brings a new one up
// the way the start did (StartEnvironmentCreation); once set up it goes home
// under the overlay. A failure on the way shows the start-up failure notice.
void RestartWebView();

}  // namespace quarvelin
