// The shell's process-wide state. Touched only by the GUI thread.
//
// The web view references belong to the GUI thread's COM apartment, so the
// shell releases them itself after its message loop, the web view first, then
// the controller, before it leaves the apartment. The controller is still
// defined before the web view, so that a static teardown would release them
// in that same order.
#pragma once

#include <windows.h>
#include <wrl/client.h>

#include <memory>
#include <string>

#include "state/gdiplus_api.h"
#include "webview/webview_interfaces.h"

namespace quarvelin {

extern HWND ShellWindow;
extern HWND OverlayWindow;
extern ULONG_PTR GdiplusToken;
// The overlay's icon: app_icon.png decoded once at start-up into a 96-by-96
// bitmap, so a repaint copies 96 by 96 pixels whatever the file's size. Null
// when the file is missing, unreadable or of an absurd size.
extern std::unique_ptr<Gdiplus::Image> AppIconImage;
extern Microsoft::WRL::ComPtr<ICoreWebView2Controller> WebViewController;
extern Microsoft::WRL::ComPtr<ICoreWebView2> WebView;
// True when the latest navigation start was for a URI under HomeUrl.
extern bool IsHomeNavigation;
// Home navigations started by ShowOverlayAndGoHome that have not completed.
// The overlay covers exactly these; a completion while more than one is
// outstanding belongs to a navigation that a newer one superseded.
extern int PendingHomeNavigations;

// Whether the web view shows one of the shell's own pages (the start-up or
// the error page), whose "startGame" or "retry" the shell obeys once; besides
// these it obeys only documents on the game's own origin. Requested: handed to NavigateToString, its navigation not yet
// started. Current: its navigation was the latest to start, and no command
// from it has been acted on yet.
enum class OwnPage { None, Requested, Current };
extern OwnPage OwnPageState;
// The URI of the latest navigation start, to say where an ignored command
// came from.
extern std::wstring LatestNavigationUri;

// Set while a new web view is brought up after the runtime's browser process
// exited: once set up, it goes home under the overlay instead of showing the
// start-up page the player has already passed.
extern bool GoHomeOnceSetUp;
// Starts creating a web view environment whose completion goes to the host's
// OnEnvironmentCreated. The desktop shell sets it, as the loader is the
// shell's to call; null until then.
extern void (*StartEnvironmentCreation)();

// The text of the start-up failure notice, set before the main window is told
// to show it. The window message carries no pointer: any program on the
// desktop can send it, with any number. Empty while the start has not failed.
extern std::wstring StartupFailureNoticeContent;

}  // namespace quarvelin
