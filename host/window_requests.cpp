/*
 * Applies the full-screen rules to the main window and wires the web view's new-window,
 * full-screen and accelerator-key events to their handlers. CurrentFullScreen holds the two
 * causes, and ApplyFullScreen is the one place that changes it: it moves the window only when the
 * combined answer flips, saving style and placement on entering and putting them back on leaving.
 * A new-window request is always marked handled, and only a web address is passed to
 * ShellExecuteW. SubscribeToWindowRequests expects WebView and WebViewController to be kept
 * already, and it first clears the page's cause, since a new web view holds no full-screen
 * element.
 */
#include "host/window_requests.h"

#include <shellapi.h>
#include <wrl/client.h>

#include <string>

#include "base/debug_line.h"
#include "base/format_hresult_hex.h"
#include "host/window_request_rules.h"
#include "state/shell_state.h"
#include "webview/co_task_string.h"
#include "webview/handler_object.h"

using Microsoft::WRL::ComPtr;

namespace quarvelin {

namespace {

using FullScreenChangedHandler =
    HandlerObject<ICoreWebView2ContainsFullScreenElementChangedEventHandler, ICoreWebView2*, IUnknown*>;
using AcceleratorKeyPressedHandler = HandlerObject<ICoreWebView2AcceleratorKeyPressedEventHandler,
                                                   ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs*>;
using NewWindowRequestedHandler =
    HandlerObject<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*>;

// Both causes of full screen; it is changed only through ApplyFullScreen and reset by
// ForgetFullScreen.
FullScreenState CurrentFullScreen;
// The main window as it was before it went full screen, put back on leaving.
LONG_PTR SavedStyle = 0;
// Meaningful only while the window is full screen; written by CoverMonitor and zeroed by
// ForgetFullScreen.
WINDOWPLACEMENT SavedPlacement{};

// Saves the style before stripping it, because the restore needs the original frame; the placement
// also keeps the normal position of a maximized window.
void CoverMonitor(HWND window) {
  SavedStyle = GetWindowLongPtrW(window, GWL_STYLE);
  SavedPlacement = WINDOWPLACEMENT{};
  // GetWindowPlacement needs length set to the structure's size before the call.
  SavedPlacement.length = sizeof(SavedPlacement);
  GetWindowPlacement(window, &SavedPlacement);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  // MONITOR_DEFAULTTONEAREST always yields a monitor, so a window off every screen still covers
  // the nearest one; rcMonitor is the whole monitor, taskbar area included.
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& area = monitor.rcMonitor;
  // The style is changed before the move, so SWP_FRAMECHANGED recomputes the frame for the
  // borderless style.
  SetWindowLongPtrW(window, GWL_STYLE, BorderlessStyle(SavedStyle));
  // The size change reaches the window procedure as WM_SIZE, which fits the
  // web view and the overlay to the new client area.
  SetWindowPos(window, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
               SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
}

// Style first, then placement; the last SetWindowPos changes nothing but the frame, which a style
// change alone does not redraw.
void ReturnToSavedPlace(HWND window) {
  SetWindowLongPtrW(window, GWL_STYLE, SavedStyle);
  SetWindowPlacement(window, &SavedPlacement);
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
}

// The state is always recorded, but the window is moved only on a flip. For example, with ByKey
// true, the page entering full screen sets ByPage too: was and is are both true, so CoverMonitor
// does not run again and the saved style is not overwritten by the borderless one.
void ApplyFullScreen(FullScreenState next) {
  const bool was = IsFullScreen(CurrentFullScreen);
  CurrentFullScreen = next;
  const bool is = IsFullScreen(next);
  // Without a main window the new state is still kept, so a later flip is judged against it.
  if (ShellWindow == nullptr || was == is) return;
  if (is) {
    CoverMonitor(ShellWindow);
  } else {
    ReturnToSavedPlace(ShellWindow);
  }
}

void SayRefused(const wchar_t* what, HRESULT result) {
  WriteDebugLine(std::wstring(L"Quarvelin: the web view does not report ") + what + L" (" + HresultText(result) +
                 L")");
}

}  // namespace

void ForgetFullScreen() {
  CurrentFullScreen = FullScreenState{};
  SavedStyle = 0;
  SavedPlacement = WINDOWPLACEMENT{};
}

bool MainWindowIsFullScreen() { return IsFullScreen(CurrentFullScreen); }

// Clearing both causes goes through ApplyFullScreen, so a window that is not full screen is left
// alone.
void LeaveFullScreen() { ApplyFullScreen(FullScreenState{}); }

HRESULT OnContainsFullScreenElementChanged(ICoreWebView2* sender, IUnknown*) {
  BOOL contains = FALSE;
  // If the sender cannot say whether it holds a full-screen element, the state stays as it was.
  if (sender == nullptr || FAILED(sender->get_ContainsFullScreenElement(&contains))) return S_OK;
  ApplyFullScreen(OnPageFullScreenChanged(CurrentFullScreen, contains != FALSE));
  return S_OK;
}

HRESULT OnAcceleratorKeyPressed(ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
  if (args == nullptr) return S_OK;
  COREWEBVIEW2_KEY_EVENT_KIND kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP;
  UINT key = 0;
  INT lParam = 0;
  // Kind and key are required. A missing lParam counts as 0, which reads as no repeat, so the key
  // still toggles.
  if (FAILED(args->get_KeyEventKind(&kind)) || FAILED(args->get_VirtualKey(&key))) return S_OK;
  if (FAILED(args->get_KeyEventLParam(&lParam))) lParam = 0;
  switch (DecideOnAcceleratorKey(kind, key, lParam)) {
    case AcceleratorKeyAction::PassOn:
      return S_OK;
    case AcceleratorKeyAction::Toggle:
      // Marking the key handled keeps it from the page as well as from the runtime's own handling.
      args->put_Handled(TRUE);
      ApplyFullScreen(OnFullScreenKey(CurrentFullScreen));
      return S_OK;
    case AcceleratorKeyAction::Swallow:
      args->put_Handled(TRUE);
      return S_OK;
  }
  // Reached only for a value outside the enum, and then treated like PassOn.
  return S_OK;
}

HRESULT OnNewWindowRequested(ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
  if (args == nullptr) return S_OK;
  // First of all: whatever follows, the runtime's own window never appears.
  args->put_Handled(TRUE);
  wchar_t* raw = nullptr;
  if (FAILED(args->get_Uri(&raw)) || raw == nullptr) {
    WriteDebugLine(L"Quarvelin: refused a new window with no address");
    return S_OK;
  }
  const std::wstring uri = TakeCoTaskString(raw);
  if (DecideOnNewWindow(uri) == NewWindowAction::Refuse) {
    WriteDebugLine(L"Quarvelin: refused a new window for " + uri);
    return S_OK;
  }
  // A plain link, as the player's browser would follow it: the signed headers
  // belong to the web view's requests only and go nowhere else.
  const HINSTANCE opened = ShellExecuteW(ShellWindow, L"open", uri.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // ShellExecuteW reports failure as a value of 32 or less cast to HINSTANCE.
  if (reinterpret_cast<INT_PTR>(opened) <= 32) {
    WriteDebugLine(L"Quarvelin: the default browser did not open " + uri + L" (error " +
                   std::to_wstring(reinterpret_cast<INT_PTR>(opened)) + L")");
  }
  return S_OK;
}

void SubscribeToWindowRequests() {
  // A new web view (the runtime's browser came back) shows a page that holds
  // no full-screen element: the window follows only the player's choice.
  ApplyFullScreen(OnPageFullScreenChanged(CurrentFullScreen, false));
  // The full-screen reset above runs even without a web view; the subscriptions need both objects.
  if (!WebView || !WebViewController) return;
  // One token serves all three subscriptions, because no handler is ever removed.
  EventRegistrationToken token{};
  // Left as E_OUTOFMEMORY when Create returns no handler, so a failed allocation is reported the
  // same way as a refusal.
  HRESULT result = E_OUTOFMEMORY;
  if (const ComPtr<ICoreWebView2NewWindowRequestedEventHandler> handler =
          NewWindowRequestedHandler::Create(&OnNewWindowRequested)) {
    result = WebView->add_NewWindowRequested(handler.Get(), &token);
  }
  if (FAILED(result)) SayRefused(L"new-window requests", result);
  result = E_OUTOFMEMORY;
  if (const ComPtr<ICoreWebView2ContainsFullScreenElementChangedEventHandler> handler =
          FullScreenChangedHandler::Create(&OnContainsFullScreenElementChanged)) {
    result = WebView->add_ContainsFullScreenElementChanged(handler.Get(), &token);
  }
  if (FAILED(result)) SayRefused(L"full-screen changes", result);
  result = E_OUTOFMEMORY;
  if (const ComPtr<ICoreWebView2AcceleratorKeyPressedEventHandler> handler =
          AcceleratorKeyPressedHandler::Create(&OnAcceleratorKeyPressed)) {
    // This event belongs to the controller, not to the web view.
    result = WebViewController->add_AcceleratorKeyPressed(handler.Get(), &token);
  }
  if (FAILED(result)) SayRefused(L"accelerator keys", result);
}

}  // namespace quarvelin
