// What a page asks of the window beyond its own area: full screen (the page's
// element, or the player's F11 and Alt+Enter) and new windows. The rules are
// in window_request_rules.h.
#pragma once

#include <windows.h>

#include "webview/webview_interfaces.h"

namespace quarvelin {

// Subscribes the kept web view and controller to the three events. Each is a
// convenience: a runtime that refuses one still runs the game, so a refusal
// is only said on the debugger output.
void SubscribeToWindowRequests();

HRESULT OnContainsFullScreenElementChanged(ICoreWebView2* sender, IUnknown* args);
HRESULT OnAcceleratorKeyPressed(ICoreWebView2Controller* sender, ICoreWebView2AcceleratorKeyPressedEventArgs* args);
HRESULT OnNewWindowRequested(ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args);

// Out of full screen, with nothing saved: the state of a main window just
// made. The windows' own style and place are not touched.
void ForgetFullScreen();

// Whether the main window covers its monitor now.
bool MainWindowIsFullScreen();

// Puts the main window back where it was before full screen, if it is full
// screen: before its place is kept at closing, so the next start opens where
// the player had the window rather than over the whole monitor.
void LeaveFullScreen();

}  // namespace quarvelin
