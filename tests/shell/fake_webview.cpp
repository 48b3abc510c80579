/*
 * Fake web view runtime objects that record every call the shell makes to them. Each method first
 * appends a line to the shared CallLog, then returns S_OK or a preset failure. Most of those
 * failures come from a CallFailures map read through Outcome. FakeEnvironment keeps the
 * controller-created handler so a test can call it later. FakeController hands out its FakeWebView
 * with an added reference. FakeWebView creates a new FakeSettings for each get_Settings call,
 * sharing its own log and its own Failures map, and keeps every registered event handler until it
 * is destroyed. The event-argument fakes return the values they were built with, or fail on
 * request.
 */
#include "tests/shell/fake_webview.h"

#include <cstring>
#include <cwchar>

#include "state/shell_state.h"

namespace quarvelin::testing {

// A null map and a method name that is not in the map both give S_OK, so a fake built without
// failures never fails.
HRESULT Outcome(const CallFailures* failures, const std::string& method) {
  if (failures == nullptr) return S_OK;
  const auto found = failures->find(method);
  return found == failures->end() ? S_OK : found->second;
}

// The out pointer is nulled before anything else. A caller therefore sees null both when the call
// fails and when it was built with nullopt.
HRESULT FakeNavigationStartingArgs::get_Uri(LPWSTR* uri) {
  *uri = nullptr;
  if (fail_) return E_FAIL;
  if (uri_) *uri = MakeCoTaskString(*uri_);
  return S_OK;
}

// When told to fail, the out value is left untouched and only E_FAIL comes back.
HRESULT FakeNavigationCompletedArgs::get_IsSuccess(BOOL* isSuccess) {
  if (fail_) return E_FAIL;
  *isSuccess = isSuccess_ ? TRUE : FALSE;
  return S_OK;
}

HRESULT FakeNavigationCompletedArgs::get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) {
  if (fail_) return E_FAIL;
  *status = status_;
  return S_OK;
}

HRESULT FakeProcessFailedArgs::get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) {
  if (fail_) return E_FAIL;
  *kind = kind_;
  return S_OK;
}

// A nullopt source makes get_Source fail with a null string, which models a message whose sender
// cannot be read.
HRESULT FakeWebMessageArgs::get_Source(LPWSTR* source) {
  *source = nullptr;
  if (!source_) return E_FAIL;
  *source = MakeCoTaskString(*source_);
  return S_OK;
}

// A nullopt message stands for one posted as a JSON object and is refused with E_INVALIDARG. With
// nullString_ set, the call succeeds but hands back a null pointer.
HRESULT FakeWebMessageArgs::TryGetWebMessageAsString(LPWSTR* message) {
  *message = nullptr;
  if (!message_) return E_INVALIDARG;
  if (!nullString_) *message = MakeCoTaskString(*message_);
  return S_OK;
}

HRESULT FakeWebMessageArgs::get_WebMessageAsJson(LPWSTR* json) {
  std::wstring text = L"{}";
  if (message_) {
    text = L"\"";
    for (wchar_t c : *message_) {
      if (c == L'"' || c == L'\\') {
        text += L'\\';
        text += c;
      } else if (c < 0x20) {
        wchar_t escape[8];
        // Eight wide characters hold the six-character escape plus its terminator.
        std::swprintf(escape, 8, L"\\u%04x", static_cast<unsigned>(c));
        text += escape;
      } else {
        text += c;
      }
    }
    text += L'"';
  }
  *json = MakeCoTaskString(text);
  return S_OK;
}

// Every query for Settings3 is logged, whether or not it is offered. When it is not offered, the
// object is nulled and E_NOINTERFACE returned. Any other interface, and a null out pointer, go on
// to ComObject.
HRESULT FakeSettings::QueryInterface(REFIID iid, void** object) {
  if (IsEqualIID(iid, __uuidof(ICoreWebView2Settings3))) {
    log_->push_back("Settings::QueryInterface Settings3");
    if (!offerSettings3_ && object != nullptr) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
  }
  return ComObject::QueryInterface(iid, object);
}

// failures_ may be null, since the constructor defaults it that way; Outcome then gives S_OK.
HRESULT FakeSettings::put_AreDevToolsEnabled(BOOL enabled) {
  log_->push_back("Settings::put_AreDevToolsEnabled " + std::to_string(enabled));
  return Outcome(failures_, "put_AreDevToolsEnabled");
}

HRESULT FakeSettings::put_AreDefaultContextMenusEnabled(BOOL enabled) {
  log_->push_back("Settings::put_AreDefaultContextMenusEnabled " + std::to_string(enabled));
  return Outcome(failures_, "put_AreDefaultContextMenusEnabled");
}

HRESULT FakeSettings::put_AreBrowserAcceleratorKeysEnabled(BOOL enabled) {
  // The log line says Settings3 because this setter belongs to that interface, unlike the other
  // two.
  log_->push_back("Settings3::put_AreBrowserAcceleratorKeysEnabled " + std::to_string(enabled));
  return Outcome(failures_, "put_AreBrowserAcceleratorKeysEnabled");
}

// Releases each held handler once, which balances the AddRef taken in Hold. OnDestroyed runs after
// that.
FakeWebView::~FakeWebView() {
  for (IUnknown* handler : Handlers) handler->Release();
  if (OnDestroyed) OnDestroyed();
}

// A failing get_Settings returns before creating anything, leaving a null out pointer. On success,
// each call returns a new settings object that points at this web view's Failures, so those
// settings must not outlive it.
HRESULT FakeWebView::get_Settings(ICoreWebView2Settings** settings) {
  log_->push_back("WebView::get_Settings");
  *settings = nullptr;
  if (const HRESULT result = Outcome(&Failures, "get_Settings"); FAILED(result)) return result;
  // The settings object logs its own QueryInterface through this wrapper.
  *settings = new FakeSettings(log_, offerSettings3_, &Failures);
  return S_OK;
}

// Navigate does not consult Failures. Its result is the NavigateResult field, and the URI is
// recorded even when that result is a failure.
HRESULT FakeWebView::Navigate(LPCWSTR uri) {
  log_->push_back("WebView::Navigate " + WideToUtf8(uri));
  Navigations.emplace_back(uri);
  return NavigateResult;
}

// Failures is checked first, then the RefuseStrings countdown. A refused page goes only to
// RefusedStrings, never to Strings. Visibility is read from the overlay window's own WS_VISIBLE
// style bit at the moment of the call, not from its parents.
HRESULT FakeWebView::NavigateToString(LPCWSTR html) {
  log_->push_back("WebView::NavigateToString");
  if (const HRESULT result = Outcome(&Failures, "NavigateToString"); FAILED(result)) return result;
  if (RefuseStrings > 0) {
    --RefuseStrings;
    RefusedStrings.emplace_back(html);
    return E_INVALIDARG;
  }
  Strings.push_back(NavigatedString{html, OverlayWindow != nullptr && (GetWindowLongW(OverlayWindow, GWL_STYLE) & WS_VISIBLE) != 0});
  return S_OK;
}

// The token is the handler's 1-based position in Handlers: the first registration gets 1, the
// second 2, and so on across all event kinds.
void FakeWebView::Hold(IUnknown* handler, EventRegistrationToken* token) {
  handler->AddRef();
  Handlers.push_back(handler);
  token->value = static_cast<std::int64_t>(Handlers.size());
}

// A failed registration returns before Hold, so no handler is kept and the token is left unset.
HRESULT FakeWebView::add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                            EventRegistrationToken* token) {
  log_->push_back("WebView::add_NavigationStarting");
  if (const HRESULT result = Outcome(&Failures, "add_NavigationStarting"); FAILED(result)) return result;
  Hold(handler, token);
  return S_OK;
}

HRESULT FakeWebView::add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                             EventRegistrationToken* token) {
  log_->push_back("WebView::add_NavigationCompleted");
  if (const HRESULT result = Outcome(&Failures, "add_NavigationCompleted"); FAILED(result)) return result;
  Hold(handler, token);
  return S_OK;
}

HRESULT FakeWebView::add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                            EventRegistrationToken* token) {
  log_->push_back("WebView::add_WebMessageReceived");
  if (const HRESULT result = Outcome(&Failures, "add_WebMessageReceived"); FAILED(result)) return result;
  Hold(handler, token);
  return S_OK;
}

HRESULT FakeWebView::add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                              EventRegistrationToken* token) {
  log_->push_back("WebView::add_WebResourceRequested");
  if (const HRESULT result = Outcome(&Failures, "add_WebResourceRequested"); FAILED(result)) return result;
  Hold(handler, token);
  return S_OK;
}

HRESULT FakeWebView::add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                       EventRegistrationToken* token) {
  log_->push_back("WebView::add_ProcessFailed");
  if (const HRESULT result = Outcome(&Failures, "add_ProcessFailed"); FAILED(result)) return result;
  Hold(handler, token);
  return S_OK;
}

// Stops counts every call, including one told to fail.
HRESULT FakeWebView::Stop() {
  log_->push_back("WebView::Stop");
  ++Stops;
  return Outcome(&Failures, "Stop");
}

// The context is logged as its numeric enum value after the URI.
HRESULT FakeWebView::AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  log_->push_back("WebView::AddWebResourceRequestedFilter " + WideToUtf8(uri) + " " + std::to_string(context));
  return Outcome(&Failures, "AddWebResourceRequestedFilter");
}

// Behaves like the settings query: it logs each Controller2 request and refuses it when that
// interface is not offered.
HRESULT FakeController::QueryInterface(REFIID iid, void** object) {
  if (IsEqualIID(iid, __uuidof(ICoreWebView2Controller2))) {
    log_->push_back("Controller::QueryInterface Controller2");
    if (!offerController2_ && object != nullptr) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
  }
  return ComObject::QueryInterface(iid, object);
}

// The bounds are logged before the failure check. A failing call therefore still appears in the
// log but is not added to Bounds.
HRESULT FakeController::put_Bounds(RECT bounds) {
  log_->push_back("Controller::put_Bounds " + std::to_string(bounds.left) + "," + std::to_string(bounds.top) + "," +
                  std::to_string(bounds.right) + "," + std::to_string(bounds.bottom));
  if (const HRESULT result = Outcome(&Failures, "put_Bounds"); FAILED(result)) return result;
  Bounds.push_back(bounds);
  return S_OK;
}

// The web view handed out carries an added reference for the caller. A controller built with a
// null web view gives null and still S_OK.
HRESULT FakeController::get_CoreWebView2(ICoreWebView2** webView) {
  log_->push_back("Controller::get_CoreWebView2");
  *webView = webView_.Get();
  if (*webView != nullptr) (*webView)->AddRef();
  return S_OK;
}

// The colour is logged in A, R, G, B order under the Controller2 name.
HRESULT FakeController::put_DefaultBackgroundColor(COREWEBVIEW2_COLOR colour) {
  log_->push_back("Controller2::put_DefaultBackgroundColor " + std::to_string(colour.A) + "," +
                  std::to_string(colour.R) + "," + std::to_string(colour.G) + "," + std::to_string(colour.B));
  return Outcome(&Failures, "put_DefaultBackgroundColor");
}

HRESULT FakeController::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
  log_->push_back("Controller::MoveFocus " + std::to_string(reason));
  return Outcome(&Failures, "MoveFocus");
}

HRESULT FakeController::NotifyParentWindowPositionChanged() {
  log_->push_back("Controller::NotifyParentWindowPositionChanged");
  return Outcome(&Failures, "NotifyParentWindowPositionChanged");
}

// Parent is stored in every case, but the handler is kept only on success. A test can then
// complete creation by calling Handler itself, and a failed environment leaves Handler empty.
HRESULT FakeEnvironment::CreateCoreWebView2Controller(HWND parent,
                                                      ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  log_->push_back("Environment::CreateCoreWebView2Controller");
  Parent = parent;
  if (SUCCEEDED(result_)) Handler = handler;
  return result_;
}

}  // namespace quarvelin::testing
