#include "standin/web_view.h"

#include <memory>

#include "config/app_constants.h"
#include "standin/event_args.h"
#include "standin/journal.h"
#include "standin/runtime.h"
#include "standin/uri_canonical.h"
#include "standin/uri_filter.h"
#include "standin/window_request_events.h"

namespace quarvelin::standin {

namespace {

// Event handler registrations are never removed by the shell; a runtime keeps
// them until the process ends, so they outlive a released web view here too.
// Releasing them during process end would call into a module being torn down.
struct RetiredRegistrations {
  // One vector per handler type, each filled only by ~WebView.
  std::vector<HeldHandler<ICoreWebView2NavigationStartingEventHandler>> Starting;
  std::vector<HeldHandler<ICoreWebView2NavigationCompletedEventHandler>> Completed;
  std::vector<HeldHandler<ICoreWebView2WebMessageReceivedEventHandler>> Message;
  std::vector<HeldHandler<ICoreWebView2WebResourceRequestedEventHandler>> Request;
  std::vector<HeldHandler<ICoreWebView2NewWindowRequestedEventHandler>> NewWindow;
  std::vector<HeldHandler<ICoreWebView2ContainsFullScreenElementChangedEventHandler>> FullScreen;
  std::vector<HeldHandler<ICoreWebView2AcceleratorKeyPressedEventHandler>> AcceleratorKey;
  std::vector<HeldHandler<ICoreWebView2ProcessFailedEventHandler>> ProcessFailed;
};

RetiredRegistrations& Retired() {
  // Never deleted, so no static destructor releases these handlers while the process exits.
  static auto* retired = new RetiredRegistrations();  // kept until the process ends
  return *retired;
}

template <typename T>
void MoveAll(std::vector<T>& from, std::vector<T>& to) {
  for (T& item : from) to.push_back(std::move(item));
  // The moved-from elements are cleared as well, so the web view's own vectors end up empty.
  from.clear();
}

// Calls every handler in registration order with one argument object; the
// result is the first failure a handler returned, or S_OK.
template <typename Handler, typename Args>
HRESULT InvokeAll(const std::vector<HeldHandler<Handler>>& handlers, ICoreWebView2* sender, Args* args) {
  HRESULT result = S_OK;
  const auto snapshot = handlers;  // a handler may register another one
  for (const auto& handler : snapshot) {
    const HRESULT one = handler.Get()->Invoke(sender, args);
    // Later handlers still run after a failure. S_OK, E_FAIL, E_ABORT yields E_FAIL.
    if (FAILED(one) && SUCCEEDED(result)) result = one;
  }
  return result;
}

std::string RegistrationArgs(const EventRegistrationToken& token) {
  // For example {"token":3}.
  return JsonObjectText().Integer("token", token.value).Finish();
}

}  // namespace

WebView::WebView(HMODULE module, HWND parent) {
  // A failure is only reported. The object still exists, and Open then refuses with
  // ERROR_INVALID_WINDOW_HANDLE.
  if (!window_.Create(module, parent)) {
    Runtime::Get().Report("cannot create the web view window",
                          JsonObjectText().Integer("error", static_cast<long long>(GetLastError())).Finish());
  }
}

HRESULT WebView::Open(BrowserEngine& engine) {
  if (window_.Handle() == nullptr) return HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
  // The engine fills page_. Until Open succeeds, page_ is empty and the page-facing calls below
  // only affect the window.
  return engine.CreatePage(window_, *this, page_);
}

void WebView::SetBounds(const RECT& bounds) {
  window_.SetBounds(bounds);
  if (page_) page_->BoundsChanged(bounds);
}

void WebView::SetBackground(COREWEBVIEW2_COLOR colour) {
  // The window gets only the RGB part. The page is handed the full colour, alpha included.
  window_.SetBackground(RGB(colour.R, colour.G, colour.B));
  if (page_) page_->BackgroundChanged(colour);
}

bool WebView::TakeFocus() {
  const HWND window = window_.Handle();
  if (window == nullptr) return false;
  SetFocus(window);
  // True only if the focus actually landed on the window, not merely if SetFocus was called.
  return GetFocus() == window;
}

WebView::~WebView() {
  // The page is released first, while the handler vectors are still in place.
  page_.reset();
  RetiredRegistrations& retired = Retired();
  MoveAll(startingHandlers_, retired.Starting);
  MoveAll(completedHandlers_, retired.Completed);
  MoveAll(messageHandlers_, retired.Message);
  MoveAll(requestHandlers_, retired.Request);
  MoveAll(newWindowHandlers_, retired.NewWindow);
  MoveAll(fullScreenHandlers_, retired.FullScreen);
  MoveAll(acceleratorHandlers_, retired.AcceleratorKey);
  MoveAll(processFailedHandlers_, retired.ProcessFailed);
}

HRESULT WebView::get_Settings(ICoreWebView2Settings** settings) {
  HRESULT result = S_OK;
  if (settings == nullptr) {
    result = E_POINTER;
  } else {
    // Made once, with the scenario's Settings3Available flag. Later calls hand out the same
    // object, so values put earlier persist.
    if (!settings_) settings_ = MakeInternal<Settings>(Runtime::Get().Scenario().Settings3Available);
    *settings = settings_.Get();
    (*settings)->AddRef();
  }
  // A failed call is journaled too, with empty arguments.
  Runtime::Get().Journal().Call("ICoreWebView2::get_Settings", "{}", result);
  return result;
}

// One counter serves every event kind, so each token this web view hands out is distinct whatever
// it was registered for.
EventRegistrationToken WebView::NextToken() { return EventRegistrationToken{nextToken_++}; }

HRESULT WebView::add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                        EventRegistrationToken* token) {
  // With a null handler or token, nothing is registered and no token is consumed. The same check
  // and journaling pattern repeats in each add_ method below.
  HRESULT result = handler == nullptr || token == nullptr ? E_POINTER : S_OK;
  if (SUCCEEDED(result)) {
    startingHandlers_.emplace_back(handler, "NavigationStartingEventHandler", false);
    *token = NextToken();
  }
  Runtime::Get().Journal().Call("ICoreWebView2::add_NavigationStarting",
                                SUCCEEDED(result) ? RegistrationArgs(*token) : "{}", result);
  return result;
}

HRESULT WebView::add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                         EventRegistrationToken* token) {
  HRESULT result = handler == nullptr || token == nullptr ? E_POINTER : S_OK;
  if (SUCCEEDED(result)) {
    completedHandlers_.emplace_back(handler, "NavigationCompletedEventHandler", false);
    *token = NextToken();
  }
  Runtime::Get().Journal().Call("ICoreWebView2::add_NavigationCompleted",
                                SUCCEEDED(result) ? RegistrationArgs(*token) : "{}", result);
  return result;
}

HRESULT WebView::add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                        EventRegistrationToken* token) {
  HRESULT result = handler == nullptr || token == nullptr ? E_POINTER : S_OK;
  if (SUCCEEDED(result)) {
    messageHandlers_.emplace_back(handler, "WebMessageReceivedEventHandler", false);
    *token = NextToken();
  }
  Runtime::Get().Journal().Call("ICoreWebView2::add_WebMessageReceived",
                                SUCCEEDED(result) ? RegistrationArgs(*token) : "{}", result);
  return result;
}

HRESULT WebView::add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                          EventRegistrationToken* token) {
  HRESULT result = handler == nullptr || token == nullptr ? E_POINTER : S_OK;
  if (SUCCEEDED(result)) {
    requestHandlers_.emplace_back(handler, "WebResourceRequestedEventHandler", false);
    *token = NextToken();
  }
  Runtime::Get().Journal().Call("ICoreWebView2::add_WebResourceRequested",
                                SUCCEEDED(result) ? RegistrationArgs(*token) : "{}", result);
  return result;
}

HRESULT WebView::add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler, EventRegistrationToken* token) {
  HRESULT result = handler == nullptr || token == nullptr ? E_POINTER : S_OK;
  if (SUCCEEDED(result)) {
    processFailedHandlers_.emplace_back(handler, "ProcessFailedEventHandler", false);
    *token = NextToken();
  }
  Runtime::Get().Journal().Call("ICoreWebView2::add_ProcessFailed",
                                SUCCEEDED(result) ? RegistrationArgs(*token) : "{}", result);
  return result;
}

HRESULT WebView::Stop() {
  // Journaled and answered S_OK even when there is no page to stop.
  Runtime::Get().Journal().Call("ICoreWebView2::Stop", "{}", S_OK);
  if (page_) page_->Stop();
  return S_OK;
}

void WebView::ProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  // The process-failed kind reaches handlers through the argument object. The journal entry also
  // records how many handlers were registered.
  InternalRef<ProcessFailedArgs> args = MakeInternal<ProcessFailedArgs>(kind);
  Journal& journal = Runtime::Get().Journal();
  const double started = MillisecondsSinceLoad();
  // Held from before the first handler runs until after this event's own entry is written.
  journal.Hold();
  const HRESULT result = InvokeAll(processFailedHandlers_, this, args.Get());
  journal.Event(started, "ProcessFailed",
                JsonObjectText()
                    .Integer("kind", static_cast<long long>(kind))
                    .Integer("handlers", static_cast<long long>(processFailedHandlers_.size()))
                    .Finish(),
                result);
  journal.ReleaseHeld();
}

HRESULT WebView::AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  HRESULT result = S_OK;
  if (uri == nullptr) {
    result = E_INVALIDARG;
  } else if (context < COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL || context > COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER) {
    result = E_INVALIDARG;
  } else {
    // Filters are kept in the order added and never removed. A duplicate is simply appended.
    filters_.push_back(Filter{uri, context});
    if (page_) page_->FiltersChanged();
  }
  Runtime::Get().Journal().Call(
      "ICoreWebView2::AddWebResourceRequestedFilter",
      JsonObjectText().NullableText("uri", uri).Integer("context", static_cast<long long>(context)).Finish(), result);
  return result;
}

HRESULT WebView::Navigate(LPCWSTR uri) {
  Runtime& runtime = Runtime::Get();
  // An empty URI is refused, as well as a null one.
  const HRESULT result = uri == nullptr || *uri == L'\0' ? E_INVALIDARG : S_OK;
  runtime.Journal().Call("ICoreWebView2::Navigate", JsonObjectText().NullableText("uri", uri).Finish(), result);
  if (FAILED(result)) return result;
  if (page_) page_->Navigate(CanonicalUri(uri));
  return S_OK;
}

HRESULT WebView::NavigateToString(LPCWSTR html) {
  Runtime& runtime = Runtime::Get();
  const std::wstring_view text = html != nullptr ? std::wstring_view(html) : std::wstring_view();
  // A runtime refuses content past its limit whatever engine shows the page.
  const HRESULT result = html == nullptr || text.size() > NavigateToStringMaxUnits ? E_INVALIDARG : S_OK;
  // The text is classified and its first 120 units are journaled even when the call is refused.
  const PageKind page = ClassifyPage(text);
  runtime.Journal().Call("ICoreWebView2::NavigateToString",
                         JsonObjectText()
                             .Integer("length", static_cast<long long>(text.size()))
                             .Text("page", std::string_view(PageKindName(page)))
                             .Text("head", text.substr(0, 120))
                             .Finish(),
                         result);
  if (FAILED(result)) return result;
  if (page_) page_->NavigateToString(std::wstring(text), page);
  return S_OK;
}

void WebView::NavigationStarting(std::uint64_t id, const std::wstring& uri, bool redirected) {
  // The argument object carries only the URI. The navigation id and redirect flag appear only in
  // the journal entry.
  InternalRef<NavigationStartingArgs> args = MakeInternal<NavigationStartingArgs>(uri);
  Journal& journal = Runtime::Get().Journal();
  const double started = MillisecondsSinceLoad();
  journal.Hold();
  const HRESULT result = InvokeAll(startingHandlers_, this, args.Get());
  journal.Event(started, "NavigationStarting",
                                 JsonObjectText()
                                     .Text("uri", std::wstring_view(uri))
                                     .Integer("navigation_id", static_cast<long long>(id))
                                     .Bool("is_redirected", redirected)
                                     .Integer("handlers", static_cast<long long>(startingHandlers_.size()))
                                     .Finish(),
                                 result);
  journal.ReleaseHeld();
}

bool WebView::MatchesFilter(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) const {
  // The first filter whose context fits and whose pattern matches wins. ALL accepts any context,
  // and patterns compare case-sensitively.
  for (const Filter& filter : filters_) {
    if ((filter.Context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL || filter.Context == context) &&
        MatchesUriFilter(filter.Pattern, uri)) {
      return true;
    }
  }
  return false;
}

HeaderList WebView::RequestStarting(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                                    bool& filtered) {
  Journal& journal = Runtime::Get().Journal();
  // A request no filter matches raises no event and is journaled as sent with no headers.
  filtered = MatchesFilter(uri, context);
  if (!filtered) {
    journal.RequestSent(uri, {}, false);
    return {};
  }
  // The request is made outside the block so its headers can still be read after the argument
  // object is gone.
  InternalRef<WebResourceRequest> request = MakeInternal<WebResourceRequest>(uri);
  {
    // Released at the end of the block, before the request is journaled as sent.
    InternalRef<WebResourceRequestedArgs> args = MakeInternal<WebResourceRequestedArgs>(request);
    const double started = MillisecondsSinceLoad();
    journal.Hold();
    const HRESULT result = InvokeAll(requestHandlers_, this, args.Get());
    journal.Event(started, "WebResourceRequested",
                  JsonObjectText()
                      .Text("uri", std::wstring_view(uri))
                      .Raw("headers", HeaderListJson(request->Headers()))
                      .Integer("context", static_cast<long long>(context))
                      .Integer("handlers", static_cast<long long>(requestHandlers_.size()))
                      .Finish(),
                  result);
  }
  // The headers are as the handlers left them.
  journal.RequestSent(uri, request->Headers(), true);
  journal.ReleaseHeld();
  return request->Headers();
}

void WebView::NavigationCompleted(std::uint64_t id, const std::wstring& uri, bool success, bool superseded,
                                  WebErrorStatus status) {
  InternalRef<NavigationCompletedArgs> args =
      MakeInternal<NavigationCompletedArgs>(success, static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(status));
  Journal& journal = Runtime::Get().Journal();
  const double started = MillisecondsSinceLoad();
  journal.Hold();
  const HRESULT result = InvokeAll(completedHandlers_, this, args.Get());
  JsonObjectText line;
  line.Text("uri", std::wstring_view(uri))
      .Integer("navigation_id", static_cast<long long>(id))
      .Bool("is_success", success)
      .Bool("superseded", superseded)
      .Integer("handlers", static_cast<long long>(completedHandlers_.size()));
  // A web error status is journaled only for a failed navigation.
  if (!success) line.Text("web_error_status", std::string_view(WebErrorStatusName(status)));
  journal.Event(started, "NavigationCompleted", line.Finish(), result);
  journal.ReleaseHeld();
}

void WebView::MessagePosted(const std::wstring& source, const std::wstring& message, bool asJson) {
  Runtime& runtime = Runtime::Get();
  // The source, message and its JSON flag go to the handlers unchanged.
  InternalRef<WebMessageArgs> args = MakeInternal<WebMessageArgs>(source, message, asJson);
  const double started = MillisecondsSinceLoad();
  runtime.Journal().Hold();
  const HRESULT result = InvokeAll(messageHandlers_, this, args.Get());
  runtime.Journal().Event(started, "WebMessageReceived",
                          JsonObjectText()
                              .Text("message", std::wstring_view(message))
                              .Bool("as_json", asJson)
                              .Text("source", std::wstring_view(source))
                              .Integer("handlers", static_cast<long long>(messageHandlers_.size()))
                              .Finish(),
                          result);
  runtime.Journal().ReleaseHeld();
}

HRESULT WebView::add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                        EventRegistrationToken* token) {
  HRESULT result = handler == nullptr || token == nullptr ? E_POINTER : S_OK;
  if (SUCCEEDED(result)) {
    newWindowHandlers_.emplace_back(handler, "NewWindowRequestedEventHandler", false);
    *token = NextToken();
  }
  Runtime::Get().Journal().Call("ICoreWebView2::add_NewWindowRequested",
                                SUCCEEDED(result) ? RegistrationArgs(*token) : "{}", result);
  return result;
}

HRESULT WebView::add_ContainsFullScreenElementChanged(ICoreWebView2ContainsFullScreenElementChangedEventHandler* handler,
                                                      EventRegistrationToken* token) {
  HRESULT result = handler == nullptr || token == nullptr ? E_POINTER : S_OK;
  if (SUCCEEDED(result)) {
    fullScreenHandlers_.emplace_back(handler, "ContainsFullScreenElementChangedEventHandler", false);
    *token = NextToken();
  }
  Runtime::Get().Journal().Call("ICoreWebView2::add_ContainsFullScreenElementChanged",
                                SUCCEEDED(result) ? RegistrationArgs(*token) : "{}", result);
  return result;
}

HRESULT WebView::get_ContainsFullScreenElement(BOOL* contains) {
  // Unlike the other interface methods shown, this getter is not journaled.
  if (contains == nullptr) return E_POINTER;
  *contains = containsFullScreenElement_ ? TRUE : FALSE;
  return S_OK;
}

HRESULT WebView::AddAcceleratorKeyHandler(ICoreWebView2Controller* sender,
                                          ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                          EventRegistrationToken* token) {
  HRESULT result = handler == nullptr || token == nullptr ? E_POINTER : S_OK;
  if (SUCCEEDED(result)) {
    acceleratorHandlers_.emplace_back(handler, "AcceleratorKeyPressedEventHandler", false);
    *token = NextToken();
    // The controller is kept as the sender for key events. Each registration installs the same key
    // filter again.
    acceleratorSender_ = sender;
    window_.SetKeyFilter([this](UINT message, WPARAM wparam, LPARAM lparam) {
      return AcceleratorKey(message, wparam, lparam);
    });
  }
  Runtime::Get().Journal().Call("ICoreWebView2Controller::add_AcceleratorKeyPressed",
                                SUCCEEDED(result) ? RegistrationArgs(*token) : "{}", result);
  return result;
}

void WebView::ControllerGone() {
  // After this, AcceleratorKey returns false for every key until a new handler registers.
  acceleratorSender_ = nullptr;
  window_.SetKeyFilter(nullptr);
}

bool WebView::AcceleratorKey(UINT message, WPARAM wparam, LPARAM lparam) {
  if (acceleratorSender_ == nullptr) return false;
  const std::optional<COREWEBVIEW2_KEY_EVENT_KIND> kind =
      AcceleratorKeyKind(message, wparam, (GetKeyState(VK_CONTROL) & 0x8000) != 0);
  if (!kind) return false;
  InternalRef<AcceleratorKeyArgs> args =
      MakeInternal<AcceleratorKeyArgs>(*kind, static_cast<UINT>(wparam), static_cast<INT>(lparam));
  Journal& journal = Runtime::Get().Journal();
  const double started = MillisecondsSinceLoad();
  journal.Hold();
  HRESULT result = S_OK;
  // Written out rather than using InvokeAll because the sender is the controller, not this web
  // view.
  const auto snapshot = acceleratorHandlers_;
  for (const auto& handler : snapshot) {
    const HRESULT one = handler.Get()->Invoke(acceleratorSender_, args.Get());
    if (FAILED(one) && SUCCEEDED(result)) result = one;
  }
  // Read after every handler has run. The result is returned to the key filter installed above.
  const bool handled = args->Handled();
  journal.Event(started, "AcceleratorKeyPressed",
                JsonObjectText()
                    .Integer("kind", static_cast<long long>(*kind))
                    .Integer("key", static_cast<long long>(wparam))
                    .Bool("handled", handled)
                    .Finish(),
                result);
  journal.ReleaseHeld();
  return handled;
}

void WebView::FullScreenChanged(bool containsFullScreenElement) {
  // An unchanged state raises no event.
  if (containsFullScreenElement == containsFullScreenElement_) return;
  // Stored before the handlers run, so get_ContainsFullScreenElement already reports the new state
  // inside them.
  containsFullScreenElement_ = containsFullScreenElement;
  Journal& journal = Runtime::Get().Journal();
  const double started = MillisecondsSinceLoad();
  journal.Hold();
  HRESULT result = S_OK;
  const auto snapshot = fullScreenHandlers_;
  for (const auto& handler : snapshot) {
    // The event carries no arguments: the state is the sender's.
    const HRESULT one = handler.Get()->Invoke(this, nullptr);
    if (FAILED(one) && SUCCEEDED(result)) result = one;
  }
  journal.Event(started, "ContainsFullScreenElementChanged",
                JsonObjectText()
                    .Bool("contains_full_screen_element", containsFullScreenElement)
                    .Integer("handlers", static_cast<long long>(snapshot.size()))
                    .Finish(),
                result);
  journal.ReleaseHeld();
}

void WebView::NewWindowRequested(const std::wstring& uri) {
  InternalRef<NewWindowArgs> args = MakeInternal<NewWindowArgs>(uri);
  Journal& journal = Runtime::Get().Journal();
  const double started = MillisecondsSinceLoad();
  journal.Hold();
  const HRESULT result = InvokeAll(newWindowHandlers_, this, args.Get());
  // Read once all handlers have had their chance to set it.
  const bool handled = args->Handled();
  journal.Event(started, "NewWindowRequested",
                JsonObjectText()
                    .Text("uri", std::wstring_view(uri))
                    .Bool("handled", handled)
                    .Integer("handlers", static_cast<long long>(newWindowHandlers_.size()))
                    .Finish(),
                result);
  // The journal is released before the fallback window is opened.
  journal.ReleaseHeld();
  // As a runtime does: a request no handler took opens a window of its own.
  if (!handled) OpenRuntimeWindow(uri);
}

}  // namespace quarvelin::standin
