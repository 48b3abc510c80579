#include "host/navigation_handlers.h"

#include <string>

#include "config/app_constants.h"
#include "host/navigation_rules.h"
#include "pages/page_builders.h"
#include "state/shell_state.h"
#include "webview/co_task_string.h"

namespace quarvelin {

namespace {

void HideOverlay() {
  if (OverlayWindow != nullptr) ShowWindow(OverlayWindow, SW_HIDE);
}

void ShowErrorPage() {
  if (!WebView) return;
  const std::wstring page = BuildErrorPageHtml();
  WebView->NavigateToString(page.c_str());
}

void Apply(const CompletionAction& action) {
  PendingHomeNavigations = action.PendingHomeNavigations;
  // The overlay comes down first, so the error page is never shown under it.
  if (action.HideOverlay) HideOverlay();
  if (action.ShowErrorPage) ShowErrorPage();
}

}  // namespace

HRESULT OnNavigationStarting(ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
  wchar_t* uri = nullptr;
  if (args == nullptr || FAILED(args->get_Uri(&uri))) {
    // A failed call may still have written something; it is not ours to free.
    uri = nullptr;
  }
  IsHomeNavigation = IsHomeUri(TakeCoTaskString(uri));
  return S_OK;
}

HRESULT OnNavigationCompleted(ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
  BOOL isSuccess = FALSE;
  if (args == nullptr || FAILED(args->get_IsSuccess(&isSuccess))) isSuccess = FALSE;
  Apply(DecideOnNavigationCompleted(
      CompletionInput{isSuccess != FALSE, IsHomeNavigation, PendingHomeNavigations}));
  return S_OK;
}

HRESULT OnWebMessageReceived(ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
  wchar_t* message = nullptr;
  if (args == nullptr || FAILED(args->TryGetWebMessageAsString(&message))) message = nullptr;
  if (IsStartGameOrRetry(TakeCoTaskString(message))) ShowOverlayAndGoHome();
  return S_OK;
}

void ShowOverlayAndGoHome() {
  if (OverlayWindow != nullptr) {
    RECT client{};
    GetClientRect(ShellWindow, &client);
    SetWindowPos(OverlayWindow, HWND_TOP, 0, 0, client.right, client.bottom, SWP_SHOWWINDOW);
    InvalidateRect(OverlayWindow, nullptr, TRUE);
  }
  if (!WebView) return;
  const std::wstring home(HomeUrl);
  ++PendingHomeNavigations;
  if (FAILED(WebView->Navigate(home.c_str()))) {
    // No navigation started, so no completion will ever take the overlay down:
    // settle it now as a failed load of the game.
    --PendingHomeNavigations;
    if (PendingHomeNavigations == 0) Apply(CompletionAction{true, true, 0});
  }
}

}  // namespace quarvelin
