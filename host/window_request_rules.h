// The shell's decisions on what a page asks of the window: full screen, and
// new windows. Plain data in and out; the handlers in window_requests.cpp
// apply them to the main window and the system.
#pragma once

#include <windows.h>

#include <string_view>

#include "webview/webview_interfaces.h"

namespace quarvelin {

// Full screen has two causes, and the window is full screen while either holds:
//  - the page: it holds an element in full screen (element.requestFullscreen());
//  - the player: F11 or Alt+Enter, as in a browser.
// The keys always toggle what the player sees. When the window is full screen,
// for whichever cause, a key leaves it and clears both causes: the page keeps
// its element filling the (now normal) window until it leaves full screen
// itself, which then changes nothing; its next request makes the window full
// screen again. When the window is not full screen, a key makes it so even
// with no element in full screen, and only a key leaves it then: the page
// leaving its own full screen does not take the player's choice away.
struct FullScreenState {
  bool ByPage = false;
  bool ByKey = false;
};

bool IsFullScreen(FullScreenState state);
FullScreenState OnPageFullScreenChanged(FullScreenState state, bool containsFullScreenElement);
FullScreenState OnFullScreenKey(FullScreenState state);

// The main window's style while it covers its monitor: no caption, no sizing
// border, no system menu buttons; everything else (visibility, clipping of the
// web view's and overlay's children) stays.
LONG_PTR BorderlessStyle(LONG_PTR style);

// What an accelerator key does. Toggle for F11 and Alt+Enter pressed; Swallow
// for their auto-repeats while held, which must neither toggle again nor reach
// the page; PassOn for every other key, which the shell leaves as it was.
enum class AcceleratorKeyAction { PassOn, Toggle, Swallow };
AcceleratorKeyAction DecideOnAcceleratorKey(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtualKey, INT keyEventLParam);

// A new window a page asks for (target=_blank, window.open) never opens in the
// runtime: web addresses go to the player's browser, anything else (file:,
// javascript:, data:, a custom protocol) is refused, so a page cannot have the
// shell start a program or open a local file.
enum class NewWindowAction { OpenInBrowser, Refuse };
NewWindowAction DecideOnNewWindow(std::wstring_view uri);

}  // namespace quarvelin
