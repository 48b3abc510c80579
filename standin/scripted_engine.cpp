#include "standin/scripted_engine.h"

#include <optional>

#include "standin/journal.h"
#include "standin/runtime.h"
#include "standin/uri_canonical.h"
#include "standin/web_view.h"
#include "standin/web_view_window.h"

namespace quarvelin::standin {

namespace {

std::wstring PageLabel(PageKind page) {
  switch (page) {
    case PageKind::Loader: return L" (start-up page)";
    case PageKind::Error: return L" (error page)";
    case PageKind::Other: break;
  }
  return L" (page string)";
}

class ScriptedPage final : public PageEngine {
 public:
  ScriptedPage(WebViewWindow& window, PageEvents& events) : window_(window), events_(events) {}

  void Navigate(const std::wstring& uri) override {
    Runtime& runtime = Runtime::Get();
    PlannedNavigation plan = PlanNavigation(runtime.scenario().navigations, uri, runtime.scenario().navigation_delay_ms);
    if (!plan.redirect_to.empty()) plan.redirect_to = CanonicalUri(plan.redirect_to);
    for (std::wstring& request : plan.requests) request = CanonicalUri(request);
    Begin(uri, false, PageKind::Other, plan);
  }

  void NavigateToString(const std::wstring&, PageKind page) override {
    PlannedNavigation plan;
    plan.delay_ms = Runtime::Get().scenario().navigation_delay_ms;
    Begin(PageStringUri, true, page, plan);
  }

  void BoundsChanged(const RECT&) override {}
  void BackgroundChanged(COREWEBVIEW2_COLOR) override {}
  void FiltersChanged() override {}

 private:
  struct Pending {
    std::uint64_t id = 0;
    std::wstring uri;  // as reported so far (the redirect target once that has started)
    bool page_string = false;
    PageKind page = PageKind::Other;
  };

  void Begin(const std::wstring& uri, bool page_string, PageKind page, const PlannedNavigation& plan);
  void SupersedePending();
  void Request(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context);
  void Completed(std::uint64_t id, const std::wstring& uri, bool success, bool superseded);
  void ScheduleMessages(const LoadedDocument& document);
  void PostWebMessage(std::uint64_t document, const std::wstring& message, bool as_json);

  WebViewWindow& window_;
  PageEvents& events_;
  std::optional<Pending> pending_;
  std::uint64_t document_ = 0;  // counts documents shown; a posted message belongs to one
};

void ScriptedPage::SupersedePending() {
  if (!pending_) return;
  const Pending old = *pending_;
  pending_.reset();
  // The old navigation's first NavigationStarting is untagged and stays; its
  // redirect, requests and completion go, and it completes now, unsuccessfully.
  Runtime::Get().pump().Cancel([&](const Delivery& delivery) { return delivery.tag == old.id; });
  PageEventsRef events(&events_);
  Runtime::Get().pump().Schedule(0, 0, [this, events, old] { Completed(old.id, old.uri, false, true); });
}

void ScriptedPage::Begin(const std::wstring& uri, bool page_string, PageKind page, const PlannedNavigation& plan) {
  SupersedePending();
  Runtime& runtime = Runtime::Get();
  DeliveryPump& pump = runtime.pump();
  const std::uint64_t id = runtime.NextNavigationId();
  pending_ = Pending{id, uri, page_string, page};
  window_.SetAddress(page_string ? uri + PageLabel(page) : uri);

  // Every delivery keeps the web view (and so this page) alive until it has run.
  PageEventsRef events(&events_);
  pump.Schedule(0, 0, [events, id, uri] { events->NavigationStarting(id, uri, false); });
  if (!page_string) {
    pump.Schedule(0, id, [this, events, uri] { Request(uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT); });
  }
  std::wstring final_uri = uri;
  if (!plan.redirect_to.empty()) {
    final_uri = plan.redirect_to;
    const std::wstring target = plan.redirect_to;
    pump.Schedule(plan.delay_ms / 2.0, id, [this, events, id, target] {
      window_.SetAddress(target);
      events->NavigationStarting(id, target, true);
      if (pending_ && pending_->id == id) pending_->uri = target;
    });
    pump.Schedule(plan.delay_ms / 2.0, id,
                  [this, events, target] { Request(target, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT); });
  }
  if (plan.success) {
    for (const std::wstring& request : plan.requests) {
      pump.Schedule(plan.delay_ms, id,
                    [this, events, request] { Request(request, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER); });
    }
  }
  const bool success = plan.success;
  pump.Schedule(plan.delay_ms, id, [this, events, id, final_uri, success] { Completed(id, final_uri, success, false); });
}

void ScriptedPage::Request(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  bool filtered = false;
  events_.RequestStarting(uri, context, filtered);  // nothing goes out: the journal has what would have
}

void ScriptedPage::Completed(std::uint64_t id, const std::wstring& uri, bool success, bool superseded) {
  std::optional<Pending> finished;
  if (pending_ && pending_->id == id) {
    finished = pending_;
    pending_.reset();
  }
  if (!superseded) ++document_;
  events_.NavigationCompleted(id, uri, success, superseded);
  if (superseded || !finished) return;
  LoadedDocument document;
  document.page_string = finished->page_string;
  document.page = finished->page;
  document.uri = uri;
  document.success = success;
  ScheduleMessages(document);
}

void ScriptedPage::ScheduleMessages(const LoadedDocument& document) {
  Runtime& runtime = Runtime::Get();
  const std::vector<MessageRule> fired = FireMessageRules(runtime.scenario().messages, document);
  PageEventsRef events(&events_);
  const std::uint64_t shown = document_;
  for (const MessageRule& rule : fired) {
    const std::wstring message = rule.post;
    const bool as_json = rule.as_json;
    runtime.pump().Schedule(rule.delay_ms, 0,
                            [this, events, shown, message, as_json] { PostWebMessage(shown, message, as_json); });
  }
}

void ScriptedPage::PostWebMessage(std::uint64_t document, const std::wstring& message, bool as_json) {
  if (document != document_) {
    // The page that would have posted it has been replaced.
    Runtime::Get().journal().Note("web message dropped: its page is no longer shown",
                                  JsonObjectText().Text("message", std::wstring_view(message)).Finish());
    return;
  }
  events_.MessagePosted(message, as_json);
}

class ScriptedEngine final : public BrowserEngine {
 public:
  HRESULT Start() override { return S_OK; }
  HRESULT CreatePage(WebViewWindow& window, PageEvents& events, std::unique_ptr<PageEngine>& page) override {
    page = std::make_unique<ScriptedPage>(window, events);
    return S_OK;
  }
};

}  // namespace

std::shared_ptr<BrowserEngine> MakeScriptedEngine() { return std::make_shared<ScriptedEngine>(); }

}  // namespace quarvelin::standin
