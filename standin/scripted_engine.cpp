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
    PlannedNavigation plan = PlanNavigation(runtime.Scenario().Navigations, uri, runtime.Scenario().NavigationDelayMs);
    if (!plan.RedirectTo.empty()) plan.RedirectTo = CanonicalUri(plan.RedirectTo);
    for (std::wstring& request : plan.Requests) request = CanonicalUri(request);
    Begin(uri, false, PageKind::Other, plan);
  }

  void NavigateToString(const std::wstring&, PageKind page) override {
    PlannedNavigation plan;
    plan.DelayMs = Runtime::Get().Scenario().NavigationDelayMs;
    Begin(PageStringUri, true, page, plan);
  }

  void BoundsChanged(const RECT&) override {}
  void BackgroundChanged(COREWEBVIEW2_COLOR) override {}
  void FiltersChanged() override {}

  void Stop() override {
    if (!pending_) return;
    const Pending old = *pending_;
    pending_.reset();
    // Its redirect, requests and completion go; it completes now, cancelled,
    // and the document before it stays.
    Runtime::Get().Pump().Cancel([&](const Delivery& delivery) { return delivery.Tag == old.Id; });
    PageEventsRef events(&events_);
    Runtime::Get().Pump().Schedule(0, 0, [this, events, old] {
      Completed(old.Id, old.Uri, false, false, WebErrorStatus::OperationCanceled);
    });
  }

 private:
  struct Pending {
    std::uint64_t Id = 0;
    std::wstring Uri;  // as reported so far (the redirect target once that has started)
    bool PageString = false;
    PageKind Page = PageKind::Other;
  };

  void Begin(const std::wstring& uri, bool pageString, PageKind page, const PlannedNavigation& plan);
  void SupersedePending();
  void Request(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context);
  // status: why it failed; OperationCanceled keeps the document before it.
  void Completed(std::uint64_t id, const std::wstring& uri, bool success, bool superseded,
                 WebErrorStatus status = WebErrorStatus::Unknown);
  void FailProcess(std::uint64_t document, int kind);
  void ScheduleMessages(const LoadedDocument& document);
  void SchedulePageActions(const LoadedDocument& document);
  void PostWebMessage(std::uint64_t document, const std::wstring& source, const std::wstring& message, bool asJson);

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
  Runtime::Get().Pump().Cancel([&](const Delivery& delivery) { return delivery.Tag == old.Id; });
  PageEventsRef events(&events_);
  Runtime::Get().Pump().Schedule(0, 0, [this, events, old] {
    Completed(old.Id, old.Uri, false, true, WebErrorStatus::OperationCanceled);
  });
}

void ScriptedPage::Begin(const std::wstring& uri, bool pageString, PageKind page, const PlannedNavigation& plan) {
  SupersedePending();
  Runtime& runtime = Runtime::Get();
  DeliveryPump& pump = runtime.Pump();
  const std::uint64_t id = runtime.NextNavigationId();
  pending_ = Pending{id, uri, pageString, page};
  window_.SetAddress(pageString ? uri + PageLabel(page) : uri);

  // Every delivery keeps the web view (and so this page) alive until it has run.
  PageEventsRef events(&events_);
  pump.Schedule(0, 0, [events, id, uri] { events->NavigationStarting(id, uri, false); });
  if (!pageString) {
    pump.Schedule(0, id, [this, events, uri] { Request(uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT); });
  }
  std::wstring finalUri = uri;
  if (!plan.RedirectTo.empty()) {
    finalUri = plan.RedirectTo;
    const std::wstring target = plan.RedirectTo;
    pump.Schedule(plan.DelayMs / 2.0, id, [this, events, id, target] {
      window_.SetAddress(target);
      events->NavigationStarting(id, target, true);
      if (pending_ && pending_->Id == id) pending_->Uri = target;
    });
    pump.Schedule(plan.DelayMs / 2.0, id,
                  [this, events, target] { Request(target, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT); });
  }
  if (plan.Success) {
    for (const std::wstring& request : plan.Requests) {
      pump.Schedule(plan.DelayMs, id,
                    [this, events, request] { Request(request, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER); });
    }
  }
  // A load that hangs never completes by itself: the server took the request
  // and never answered.
  if (plan.Hangs) return;
  const bool success = plan.Success;
  pump.Schedule(plan.DelayMs, id, [this, events, id, finalUri, success] { Completed(id, finalUri, success, false); });
}

void ScriptedPage::Request(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  bool filtered = false;
  events_.RequestStarting(uri, context, filtered);  // nothing goes out: the journal has what would have
}

void ScriptedPage::Completed(std::uint64_t id, const std::wstring& uri, bool success, bool superseded,
                             WebErrorStatus status) {
  std::optional<Pending> finished;
  if (pending_ && pending_->Id == id) {
    finished = pending_;
    pending_.reset();
  }
  const bool cancelled = status == WebErrorStatus::OperationCanceled;
  if (!superseded && !cancelled) ++document_;
  // The scenario says only that a load fails, not why.
  events_.NavigationCompleted(id, uri, success, superseded, status);
  if (superseded || cancelled || !finished) return;
  LoadedDocument document;
  document.PageString = finished->PageString;
  document.Page = finished->Page;
  document.Uri = uri;
  document.Success = success;
  ScheduleMessages(document);
  SchedulePageActions(document);
}

void ScriptedPage::ScheduleMessages(const LoadedDocument& document) {
  Runtime& runtime = Runtime::Get();
  const std::vector<MessageRule> fired = FireMessageRules(runtime.Scenario().Messages, document);
  PageEventsRef events(&events_);
  const std::uint64_t shown = document_;
  // The document's own URI (after any redirect; about:blank for a page
  // string) is where its messages come from.
  const std::wstring source = document.Uri;
  for (const MessageRule& rule : fired) {
    if (rule.FailProcess) {
      const int kind = *rule.FailProcess;
      runtime.Pump().Schedule(rule.DelayMs, 0, [this, events, shown, kind] { FailProcess(shown, kind); });
      continue;
    }
    const std::wstring message = rule.Post;
    const bool asJson = rule.AsJson;
    runtime.Pump().Schedule(rule.DelayMs, 0, [this, events, shown, source, message, asJson] {
      PostWebMessage(shown, source, message, asJson);
    });
  }
}

void ScriptedPage::FailProcess(std::uint64_t document, int kind) {
  if (document != document_) {
    Runtime::Get().Journal().Note("process failure dropped: its page is no longer shown",
                                  JsonObjectText().Integer("kind", kind).Finish());
    return;
  }
  // The document is dead: nothing it would still have posted arrives.
  ++document_;
  events_.ProcessFailed(static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(kind));
}

void ScriptedPage::SchedulePageActions(const LoadedDocument& document) {
  Runtime& runtime = Runtime::Get();
  PageEventsRef events(&events_);
  const std::uint64_t shown = document_;
  for (const PageAction& action : FirePageActions(runtime.Scenario().PageActions, document)) {
    runtime.Pump().Schedule(action.DelayMs, 0, [this, events, shown, action] {
      // Only the page that loaded acts; a page that replaced it did not ask.
      if (shown != document_) return;
      if (action.FullScreen) events->FullScreenChanged(*action.FullScreen);
      if (action.OpenWindow) events->NewWindowRequested(*action.OpenWindow);
    });
  }
}

void ScriptedPage::PostWebMessage(std::uint64_t document, const std::wstring& source, const std::wstring& message,
                                  bool asJson) {
  if (document != document_) {
    // The page that would have posted it has been replaced.
    Runtime::Get().Journal().Note("web message dropped: its page is no longer shown",
                                  JsonObjectText().Text("message", std::wstring_view(message)).Finish());
    return;
  }
  events_.MessagePosted(source, message, asJson);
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
