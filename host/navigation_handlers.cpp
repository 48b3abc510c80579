#include "host/navigation_handlers.h"

#include <new>
#include <string>

#include "base/debug_line.h"
#include "base/format_hresult_hex.h"
#include "config/app_constants.h"
#include "host/navigation_rules.h"
#include "host/webview_bring_up.h"
#include "pages/executable_directory.h"
#include "pages/page_builders.h"
#include "state/shell_state.h"
#include "webview/co_task_string.h"

namespace quarvelin {

namespace {

// Enough of a URI to say where something came from, not a page of text.
constexpr size_t MaxReportedUriLength = 200;

void HideOverlay() {
  if (OverlayWindow != nullptr) ShowWindow(OverlayWindow, SW_HIDE);
}

// A command from a document that is neither the shell's own page nor on the
// game's origin (another site, a page a load was redirected to) is input from
// the web: it is dropped, and said so once.
void ReportIgnoredCommand(std::wstring_view command, std::wstring_view source) {
  // Without a source from the runtime, the latest navigation says best where
  // the message came from.
  const std::wstring_view from = source.empty() ? std::wstring_view(LatestNavigationUri) : source;
  std::wstring line = L"Quarvelin: ignored \"";
  line += command;
  line += L"\" from ";
  if (from.empty()) {
    line += L"a document the shell did not show";
  } else {
    line += from.substr(0, MaxReportedUriLength);
    if (from.size() > MaxReportedUriLength) line += L"...";
  }
  line += L": only the shell's own pages and the game's own origin may ask for the game";
  WriteDebugLine(line);
}

std::wstring MessageSource(ICoreWebView2WebMessageReceivedEventArgs* args) {
  wchar_t* source = nullptr;
  // A failed call may still have written something; it is not ours to free.
  if (FAILED(args->get_Source(&source))) source = nullptr;
  return TakeCoTaskString(source);
}

// Hands a page of the shell's own to the web view; the document its
// navigation brings is the only one whose commands count.
HRESULT NavigateToOwnPage(const std::wstring& html) {
  OwnPageState = OwnPage::Requested;
  const HRESULT result = WebView->NavigateToString(html.c_str());
  if (FAILED(result)) OwnPageState = OwnPage::None;
  return result;
}

// Builds the page with the images beside the executable and shows it; if
// the web view refuses it, shows it again without images. Returns the last
// NavigateToString result. Throws std::bad_alloc only when not even the bare
// page could be built.
HRESULT BuildAndShowOwnPage(BuiltPage (*build)(std::wstring_view)) {
  const std::wstring directory = ExecutableDirectory();
  HRESULT result = E_FAIL;
  {
    const BuiltPage page = build(directory);
    for (const std::wstring& line : page.LeftOut) WriteDebugLine(line);
    result = NavigateToOwnPage(page.Html);
  }
  if (SUCCEEDED(result) || directory.empty()) return result;
  WriteDebugLine(L"Quarvelin: the web view refused the page (" + HresultText(result) + L"); showing it without images");
  return NavigateToOwnPage(build(std::wstring_view()).Html);
}

void ShowErrorPage() {
  if (!WebView) return;
  try {
    const HRESULT result = BuildAndShowOwnPage(&BuildErrorPage);
    if (FAILED(result)) WriteDebugLine(L"Quarvelin: the error page could not be shown");
  } catch (const std::bad_alloc&) {
    WriteDebugLine(L"Quarvelin: the error page could not be built: out of memory");
  }
}

void CALLBACK HomeLoadDeadlineTimerProc(HWND, UINT, UINT_PTR, DWORD) { OnHomeLoadDeadline(); }

void StopHomeLoadDeadline() {
  if (ShellWindow != nullptr) KillTimer(ShellWindow, HomeLoadDeadlineTimerId);
}

// Counted from the newest home navigation: each one gets the whole time.
void StartHomeLoadDeadline() {
  if (ShellWindow == nullptr) return;
  if (SetTimer(ShellWindow, HomeLoadDeadlineTimerId, HomeLoadDeadlineMilliseconds, &HomeLoadDeadlineTimerProc) == 0) {
    WriteDebugLine(L"Quarvelin: the game's load has no deadline: the timer could not be set");
  }
}

void Apply(const CompletionAction& action) {
  PendingHomeNavigations = action.PendingHomeNavigations;
  if (PendingHomeNavigations == 0) StopHomeLoadDeadline();
  // The overlay comes down first, so the error page is never shown under it.
  if (action.HideOverlay) HideOverlay();
  if (action.ShowErrorPage) ShowErrorPage();
}

}  // namespace

HRESULT ShowLoaderPage() {
  if (!WebView) return E_POINTER;
  try {
    return BuildAndShowOwnPage(&BuildLoaderPage);
  } catch (const std::bad_alloc&) {
    WriteDebugLine(L"Quarvelin: the start-up page could not be built: out of memory");
    return E_OUTOFMEMORY;
  }
}

HRESULT OnNavigationStarting(ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
  wchar_t* uri = nullptr;
  if (args == nullptr || FAILED(args->get_Uri(&uri))) {
    // A failed call may still have written something; it is not ours to free.
    uri = nullptr;
  }
  std::wstring target = TakeCoTaskString(uri);
  IsHomeNavigation = IsHomeUri(target);
  OwnPageState = OwnPageAfterNavigationStarting(OwnPageState, target);
  LatestNavigationUri = std::move(target);
  return S_OK;
}

HRESULT OnNavigationCompleted(ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
  BOOL isSuccess = FALSE;
  if (args == nullptr || FAILED(args->get_IsSuccess(&isSuccess))) isSuccess = FALSE;
  // Without a status a failure counts as a real one: the error page at worst
  // replaces a page that was going away anyway.
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  if (isSuccess == FALSE && FAILED(args->get_WebErrorStatus(&status))) status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  CompletionInput input;
  input.IsSuccess = isSuccess != FALSE;
  input.IsHomeNavigation = IsHomeNavigation;
  input.PendingHomeNavigations = PendingHomeNavigations;
  input.IsCanceled = status == COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED;
  input.IsOwnPage = OwnPageState != OwnPage::None;
  Apply(DecideOnNavigationCompleted(input));
  return S_OK;
}

HRESULT OnProcessFailed(ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED;
  if (args == nullptr || FAILED(args->get_ProcessFailedKind(&kind))) {
    kind = COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED;
  }
  const std::wstring kindText = std::to_wstring(static_cast<int>(kind));
  switch (DecideOnProcessFailed(kind)) {
    case ProcessFailureAction::NoteOnly:
      WriteDebugLine(L"Quarvelin: a web view process failed (kind " + kindText + L"); the runtime restarts it");
      return S_OK;
    case ProcessFailureAction::ShowErrorPage:
      WriteDebugLine(L"Quarvelin: the page's renderer failed (kind " + kindText + L"); showing the error page");
      // The dead page's load, if any, will never complete usefully.
      IsHomeNavigation = false;
      Apply(CompletionAction{true, true, 0});
      return S_OK;
    case ProcessFailureAction::RestartWebView:
      WriteDebugLine(L"Quarvelin: the web view's browser process exited; bringing up a new web view");
      RestartWebView();
      return S_OK;
  }
  return S_OK;
}

void OnHomeLoadDeadline() {
  StopHomeLoadDeadline();
  if (PendingHomeNavigations == 0) return;
  WriteDebugLine(L"Quarvelin: the game's load did not complete in time; stopping it");
  // Its completion, if the runtime still sends one, is no longer the game's.
  IsHomeNavigation = false;
  PendingHomeNavigations = 0;
  if (WebView) WebView->Stop();
  Apply(CompletionAction{true, true, 0});
}

HRESULT OnWebMessageReceived(ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
  if (args == nullptr) return S_OK;
  wchar_t* message = nullptr;
  if (FAILED(args->TryGetWebMessageAsString(&message))) message = nullptr;
  const std::wstring text = TakeCoTaskString(message);
  if (!IsStartGameOrRetry(text)) return S_OK;
  wchar_t* json = nullptr;
  if (FAILED(args->get_WebMessageAsJson(&json))) json = nullptr;
  if (!IsPageCommand(text, TakeCoTaskString(json))) return S_OK;
  if (OwnPageState == OwnPage::Current) {
    // The shell leaves its page now: one command per page shown.
    OwnPageState = OwnPage::None;
    ShowOverlayAndGoHome();
    return S_OK;
  }
  const std::wstring source = MessageSource(args);
  if (!IsHomeOrigin(source)) {
    ReportIgnoredCommand(text, source);
    return S_OK;
  }
  // The game's own page may ask for the game again (after updating its
  // assets, or having lost its session), as often as it asks.
  ShowOverlayAndGoHome();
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
    return;
  }
  StartHomeLoadDeadline();
}

}  // namespace quarvelin
