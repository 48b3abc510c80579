#include "standin/web_view.h"

#include <memory>

#include "config/app_constants.h"
#include "standin/event_args.h"
#include "standin/journal.h"
#include "standin/runtime.h"
#include "standin/text.h"
#include "standin/uri_canonical.h"
#include "standin/uri_filter.h"

namespace quarvelin::standin {

namespace {

// Event handler registrations are never removed by the shell; a runtime keeps
// them until the process ends, so they outlive a released web view here too.
// Releasing them during process end would call into a module being torn down.
struct RetiredRegistrations {
  std::vector<HeldHandler<ICoreWebView2NavigationStartingEventHandler>> starting;
  std::vector<HeldHandler<ICoreWebView2NavigationCompletedEventHandler>> completed;
  std::vector<HeldHandler<ICoreWebView2WebMessageReceivedEventHandler>> message;
  std::vector<HeldHandler<ICoreWebView2WebResourceRequestedEventHandler>> request;
};

RetiredRegistrations& Retired() {
  static auto* retired = new RetiredRegistrations();  // kept until the process ends
  return *retired;
}

template <typename T>
void MoveAll(std::vector<T>& from, std::vector<T>& to) {
  for (T& item : from) to.push_back(std::move(item));
  from.clear();
}

// Calls every handler in registration order with one argument object; the
// result is the first failure a handler returned, or S_OK.
template <typename Handler, typename Args>
HRESULT InvokeAll(const std::vector<HeldHandler<Handler>>& handlers, ICoreWebView2* sender, Args* args) {
  HRESULT result = S_OK;
  const auto snapshot = handlers;  // a handler may register another one
  for (const auto& handler : snapshot) {
    const HRESULT one = handler.get()->Invoke(sender, args);
    if (FAILED(one) && SUCCEEDED(result)) result = one;
  }
  return result;
}

std::string RegistrationArgs(const EventRegistrationToken& token) {
  return JsonObjectText().Integer("token", token.value).Finish();
}

std::wstring PageLabel(PageKind page) {
  switch (page) {
    case PageKind::Loader: return L" (start-up page)";
    case PageKind::Error: return L" (error page)";
    case PageKind::Other: break;
  }
  return L" (page string)";
}

}  // namespace

WebView::WebView(HMODULE module, HWND parent) {
  if (!window_.Create(module, parent)) {
    Runtime::Get().Report("cannot create the web view window",
                          JsonObjectText().Integer("error", static_cast<long long>(GetLastError())).Finish());
  }
}

WebView::~WebView() {
  RetiredRegistrations& retired = Retired();
  MoveAll(starting_handlers_, retired.starting);
  MoveAll(completed_handlers_, retired.completed);
  MoveAll(message_handlers_, retired.message);
  MoveAll(request_handlers_, retired.request);
}

HRESULT WebView::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(ICoreWebView2))) {
    *object = static_cast<ICoreWebView2*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT WebView::get_Settings(ICoreWebView2Settings** settings) {
  HRESULT result = S_OK;
  if (settings == nullptr) {
    result = E_POINTER;
  } else {
    if (!settings_) settings_ = InternalRef<Settings>(new Settings(Runtime::Get().scenario().settings3_available));
    *settings = settings_.get();
    (*settings)->AddRef();
  }
  Runtime::Get().journal().Call("ICoreWebView2::get_Settings", "{}", result);
  return result;
}

EventRegistrationToken WebView::NextToken() { return EventRegistrationToken{next_token_++}; }

HRESULT WebView::add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                        EventRegistrationToken* token) {
  HRESULT result = handler == nullptr || token == nullptr ? E_POINTER : S_OK;
  if (SUCCEEDED(result)) {
    starting_handlers_.emplace_back(handler, "NavigationStartingEventHandler", false);
    *token = NextToken();
  }
  Runtime::Get().journal().Call("ICoreWebView2::add_NavigationStarting",
                                SUCCEEDED(result) ? RegistrationArgs(*token) : "{}", result);
  return result;
}

HRESULT WebView::add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                         EventRegistrationToken* token) {
  HRESULT result = handler == nullptr || token == nullptr ? E_POINTER : S_OK;
  if (SUCCEEDED(result)) {
    completed_handlers_.emplace_back(handler, "NavigationCompletedEventHandler", false);
    *token = NextToken();
  }
  Runtime::Get().journal().Call("ICoreWebView2::add_NavigationCompleted",
                                SUCCEEDED(result) ? RegistrationArgs(*token) : "{}", result);
  return result;
}

HRESULT WebView::add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                        EventRegistrationToken* token) {
  HRESULT result = handler == nullptr || token == nullptr ? E_POINTER : S_OK;
  if (SUCCEEDED(result)) {
    message_handlers_.emplace_back(handler, "WebMessageReceivedEventHandler", false);
    *token = NextToken();
  }
  Runtime::Get().journal().Call("ICoreWebView2::add_WebMessageReceived",
                                SUCCEEDED(result) ? RegistrationArgs(*token) : "{}", result);
  return result;
}

HRESULT WebView::add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                          EventRegistrationToken* token) {
  HRESULT result = handler == nullptr || token == nullptr ? E_POINTER : S_OK;
  if (SUCCEEDED(result)) {
    request_handlers_.emplace_back(handler, "WebResourceRequestedEventHandler", false);
    *token = NextToken();
  }
  Runtime::Get().journal().Call("ICoreWebView2::add_WebResourceRequested",
                                SUCCEEDED(result) ? RegistrationArgs(*token) : "{}", result);
  return result;
}

HRESULT WebView::AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  HRESULT result = S_OK;
  if (uri == nullptr) {
    result = E_INVALIDARG;
  } else if (context < COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL || context > COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER) {
    result = E_INVALIDARG;
  } else {
    filters_.push_back(Filter{uri, context});
  }
  Runtime::Get().journal().Call(
      "ICoreWebView2::AddWebResourceRequestedFilter",
      JsonObjectText().NullableText("uri", uri).Integer("context", static_cast<long long>(context)).Finish(), result);
  return result;
}

HRESULT WebView::Navigate(LPCWSTR uri) {
  Runtime& runtime = Runtime::Get();
  const HRESULT result = uri == nullptr || *uri == L'\0' ? E_INVALIDARG : S_OK;
  runtime.journal().Call("ICoreWebView2::Navigate", JsonObjectText().NullableText("uri", uri).Finish(), result);
  if (FAILED(result)) return result;
  const std::wstring target = CanonicalUri(uri);
  PlannedNavigation plan =
      PlanNavigation(runtime.scenario().navigations, target, runtime.scenario().navigation_delay_ms);
  if (!plan.redirect_to.empty()) plan.redirect_to = CanonicalUri(plan.redirect_to);
  for (std::wstring& request : plan.requests) request = CanonicalUri(request);
  BeginNavigation(target, false, PageKind::Other, plan);
  return S_OK;
}

HRESULT WebView::NavigateToString(LPCWSTR html) {
  Runtime& runtime = Runtime::Get();
  const std::wstring_view text = html != nullptr ? std::wstring_view(html) : std::wstring_view();
  // A runtime refuses content past its limit whatever engine shows the page.
  const HRESULT result = html == nullptr || text.size() > NavigateToStringMaxUnits ? E_INVALIDARG : S_OK;
  const PageKind page = ClassifyPage(text);
  runtime.journal().Call("ICoreWebView2::NavigateToString",
                         JsonObjectText()
                             .Integer("length", static_cast<long long>(text.size()))
                             .Text("page", std::string_view(PageKindName(page)))
                             .Text("head", text.substr(0, 120))
                             .Finish(),
                         result);
  if (FAILED(result)) return result;
  PlannedNavigation plan;
  plan.delay_ms = runtime.scenario().navigation_delay_ms;
  BeginNavigation(PageStringUri, true, page, plan);
  return S_OK;
}

void WebView::SupersedePending() {
  if (!pending_) return;
  const PendingNavigation old = *pending_;
  pending_.reset();
  // The old navigation's first NavigationStarting is untagged and stays; its
  // redirect, requests and completion go, and it completes now, unsuccessfully.
  Runtime::Get().pump().Cancel([&](const Delivery& delivery) { return delivery.tag == old.id; });
  InternalRef<WebView> self(this);
  Runtime::Get().pump().Schedule(0, 0, [self, old] {
    self->DeliverCompleted(old.id, old.uri, false, true);
  });
}

void WebView::BeginNavigation(const std::wstring& uri, bool page_string, PageKind page,
                              const PlannedNavigation& plan) {
  SupersedePending();
  Runtime& runtime = Runtime::Get();
  DeliveryPump& pump = runtime.pump();
  const std::uint64_t id = runtime.NextNavigationId();
  pending_ = PendingNavigation{id, uri, page_string, page};
  window_.SetAddress(page_string ? uri + PageLabel(page) : uri);

  InternalRef<WebView> self(this);
  pump.Schedule(0, 0, [self, id, uri] { self->DeliverStarting(id, uri, false); });
  if (!page_string) {
    pump.Schedule(0, id, [self, uri] { self->SendRequest(uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT); });
  }
  std::wstring final_uri = uri;
  if (!plan.redirect_to.empty()) {
    final_uri = plan.redirect_to;
    const std::wstring target = plan.redirect_to;
    pump.Schedule(plan.delay_ms / 2.0, id, [self, id, target] {
      self->DeliverStarting(id, target, true);
      if (self->pending_ && self->pending_->id == id) self->pending_->uri = target;
    });
    pump.Schedule(plan.delay_ms / 2.0, id,
                  [self, target] { self->SendRequest(target, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT); });
  }
  if (plan.success) {
    for (const std::wstring& request : plan.requests) {
      pump.Schedule(plan.delay_ms, id,
                    [self, request] { self->SendRequest(request, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER); });
    }
  }
  const bool success = plan.success;
  pump.Schedule(plan.delay_ms, id, [self, id, final_uri, success] {
    self->DeliverCompleted(id, final_uri, success, false);
  });
}

void WebView::DeliverStarting(std::uint64_t id, const std::wstring& uri, bool redirected) {
  if (redirected) window_.SetAddress(uri);
  InternalRef<NavigationStartingArgs> args(new NavigationStartingArgs(uri));
  Journal& journal = Runtime::Get().journal();
  const double started = MillisecondsSinceLoad();
  journal.Hold();
  const HRESULT result = InvokeAll(starting_handlers_, this, args.get());
  journal.Event(started, "NavigationStarting",
                                 JsonObjectText()
                                     .Text("uri", std::wstring_view(uri))
                                     .Integer("navigation_id", static_cast<long long>(id))
                                     .Bool("is_redirected", redirected)
                                     .Integer("handlers", static_cast<long long>(starting_handlers_.size()))
                                     .Finish(),
                                 result);
  journal.ReleaseHeld();
}

bool WebView::MatchesFilter(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) const {
  for (const Filter& filter : filters_) {
    if ((filter.context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL || filter.context == context) &&
        MatchesUriFilter(filter.pattern, uri)) {
      return true;
    }
  }
  return false;
}

void WebView::SendRequest(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  Journal& journal = Runtime::Get().journal();
  if (!MatchesFilter(uri, context)) {
    journal.RequestSent(uri, {}, false);
    return;
  }
  InternalRef<WebResourceRequest> request(new WebResourceRequest(uri));
  {
    InternalRef<WebResourceRequestedArgs> args(new WebResourceRequestedArgs(request));
    const double started = MillisecondsSinceLoad();
    journal.Hold();
    const HRESULT result = InvokeAll(request_handlers_, this, args.get());
    journal.Event(started, "WebResourceRequested",
                  JsonObjectText()
                      .Text("uri", std::wstring_view(uri))
                      .Raw("headers", HeaderListJson(request->headers()))
                      .Integer("context", static_cast<long long>(context))
                      .Integer("handlers", static_cast<long long>(request_handlers_.size()))
                      .Finish(),
                  result);
  }
  journal.RequestSent(uri, request->headers(), true);
  journal.ReleaseHeld();
}

void WebView::DeliverCompleted(std::uint64_t id, const std::wstring& uri, bool success, bool superseded) {
  std::optional<PendingNavigation> finished;
  if (pending_ && pending_->id == id) {
    finished = pending_;
    pending_.reset();
  }
  if (!superseded) ++document_;
  InternalRef<NavigationCompletedArgs> args(new NavigationCompletedArgs(success));
  Journal& journal = Runtime::Get().journal();
  const double started = MillisecondsSinceLoad();
  journal.Hold();
  const HRESULT result = InvokeAll(completed_handlers_, this, args.get());
  journal.Event(started, "NavigationCompleted",
                                 JsonObjectText()
                                     .Text("uri", std::wstring_view(uri))
                                     .Integer("navigation_id", static_cast<long long>(id))
                                     .Bool("is_success", success)
                                     .Bool("superseded", superseded)
                                     .Integer("handlers", static_cast<long long>(completed_handlers_.size()))
                                     .Finish(),
                                 result);
  journal.ReleaseHeld();
  if (superseded || !finished) return;
  LoadedDocument document;
  document.page_string = finished->page_string;
  document.page = finished->page;
  document.uri = uri;
  document.success = success;
  ScheduleMessages(document);
}

void WebView::ScheduleMessages(const LoadedDocument& document) {
  Runtime& runtime = Runtime::Get();
  const std::vector<MessageRule> fired = FireMessageRules(runtime.scenario().messages, document);
  InternalRef<WebView> self(this);
  const std::uint64_t shown = document_;
  for (const MessageRule& rule : fired) {
    const std::wstring message = rule.post;
    const bool as_json = rule.as_json;
    runtime.pump().Schedule(rule.delay_ms, 0,
                            [self, shown, message, as_json] { self->DeliverMessage(shown, message, as_json); });
  }
}

void WebView::DeliverMessage(std::uint64_t document, const std::wstring& message, bool as_json) {
  Runtime& runtime = Runtime::Get();
  if (document != document_) {
    // The page that would have posted it has been replaced.
    runtime.journal().Note("web message dropped: its page is no longer shown",
                           JsonObjectText().Text("message", std::wstring_view(message)).Finish());
    return;
  }
  InternalRef<WebMessageArgs> args(new WebMessageArgs(message, as_json));
  const double started = MillisecondsSinceLoad();
  runtime.journal().Hold();
  const HRESULT result = InvokeAll(message_handlers_, this, args.get());
  runtime.journal().Event(started, "WebMessageReceived",
                          JsonObjectText()
                              .Text("message", std::wstring_view(message))
                              .Bool("as_json", as_json)
                              .Integer("handlers", static_cast<long long>(message_handlers_.size()))
                              .Finish(),
                          result);
  runtime.journal().ReleaseHeld();
}

}  // namespace quarvelin::standin
