#include "standin/chromium_engine.h"

#include <windowsx.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/format_hresult_hex.h"
#include "base/utf_conversion.h"
#include "standin/chromium_browser.h"
#include "standin/chromium_dialog.h"
#include "standin/chromium_input.h"
#include "standin/chromium_navigation.h"
#include "standin/chromium_page_script.h"
#include "standin/chromium_requests.h"
#include "standin/devtools_session.h"
#include "standin/frame_image.h"
#include "standin/journal.h"
#include "standin/runtime.h"
#include "standin/ui_thread_queue.h"
#include "standin/web_view.h"
#include "standin/web_view_window.h"

namespace quarvelin::standin {

namespace {

constexpr int DefaultViewportWidth = 800;
constexpr int DefaultViewportHeight = 600;
constexpr double FrameCountIntervalMs = 1000;
// When a completed load's page is captured. The screencast sends a frame
// only when the picture changes, and across a change of document it may lose
// the new document's first paint or send the old one's picture again: a still
// page (one paint, before its load ended) was then never shown. A capture is
// the page as it is, so each completed load is captured twice, once at once
// and once again in case a stale screencast frame came after the first.
constexpr unsigned CompletedPageCaptureMs[] = {250, 1500};
constexpr int FrameJpegQuality = 90;

// Milliseconds since 1970 by the wall clock, so figures can be lined up with
// times taken outside the process.
double WallMilliseconds() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const ULONGLONG ticks = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return static_cast<double>(ticks - 116444736000000000ULL) / 10000.0;
}

std::string Text(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

class ChromiumPage;

class ChromiumEngine final : public BrowserEngine, public std::enable_shared_from_this<ChromiumEngine> {
 public:
  ~ChromiumEngine() override { Shutdown(); }
  HRESULT Start() override;
  HRESULT CreatePage(WebViewWindow& window, PageEvents& events, std::unique_ptr<PageEngine>& page) override;

  ChromiumBrowser& Browser() { return browser_; }
  const ChromiumSettings& settings() const { return settings_; }
  void Route(const std::string& sessionId, std::weak_ptr<ChromiumPage> page);
  void Unroute(const std::string& sessionId);
  void Shutdown();

 private:
  void OnEvent(const std::string& method, const Json& params, const std::string& sessionId);
  void OnBrowserLost();

  ChromiumBrowser browser_;
  ChromiumSettings settings_;
  std::mutex mutex_;
  std::map<std::string, std::weak_ptr<ChromiumPage>> pages_;
  bool shutDown_ = false;
};

// One page target: navigations, requests and messages go to the web view
// through the delivery pump; frames are decoded on the session's thread and
// painted into the web view's window; the window's input goes to the page.
class ChromiumPage final : public WindowContent, public std::enable_shared_from_this<ChromiumPage> {
 public:
  ChromiumPage(std::shared_ptr<ChromiumEngine> engine, PageEvents& events)
      : engine_(std::move(engine)), events_(&events) {}

  HRESULT Open(WebViewWindow& window);
  void Close();

  // PageEngine's calls, on the UI thread.
  void Navigate(const std::wstring& uri);
  void NavigateToString(const std::wstring& html);
  void BoundsChanged(const RECT& bounds);
  void BackgroundChanged(COREWEBVIEW2_COLOR colour);

  // WindowContent
  bool Paint(HDC dc, const RECT& client, COLORREF background) override;
  bool Input(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  void WindowDestroyed() override;

  // The browser went away by itself (crashed, killed): the load under way
  // fails and the web view hears that its browser process exited.
  void BrowserLost();
  // Stops the load under way: the browser stops it, and it completes
  // cancelled.
  void Stop();

  // The session's thread.
  void OnEvent(const std::string& method, const Json& params);

 private:
  struct Navigation {
    std::uint64_t Id = 0;
    std::wstring Uri;
    bool PageString = false;
    std::string Loader;  // the document's loader, once the browser said
    bool Asked = false;  // Page.navigate sent for it, not yet answered
  };

  DevToolsSession& Session() { return engine_->Browser().Session(); }
  void Command(const std::string& method, Json params);
  // Runs work on the UI thread if this page is still open then.
  void OnUi(std::function<void(ChromiumPage&)> work);
  // Raises something on the web view from a delivery of its own.
  void Deliver(std::function<void(PageEvents&)> raise);

  void Begin(const std::wstring& uri, bool pageString);
  void SupersedePending();
  // status: why it failed (ignored on success).
  void Complete(std::uint64_t id, bool success, WebErrorStatus status = WebErrorStatus::Unknown);
  // A failed load: the browser's error text (or an HTTP status) and the
  // runtime's web error status for it go to the journal, then it completes.
  void Fail(std::uint64_t id, const std::string& error, int httpStatus);
  // A navigation the page started itself (a script, a link, a form, a refresh).
  void OnPageNavigation(const std::wstring& uri, const std::string& loader);
  void OnDialogOpening(const Json& params);
  // Captures the page a little later, twice (see CompletedPageCaptureMs).
  void ScheduleCaptures(std::uint64_t completed);
  // Shows the page as it is now, if no other navigation came since this one completed.
  void Capture(std::uint64_t completed);
  void OnNavigateAnswer(std::uint64_t id, const DevToolsAnswer& answer, const std::wstring& html);
  void OnUiEvent(const std::string& method, const Json& params);
  // Closes the targets the browser opened for this page (a new window it
  // asked for).
  void CloseOpenedTargets(const std::string& url);
  void OnRequestPaused(const Json& params);
  void OnFrame(const Json& params);
  // A picture of the page (base64 JPEG) from the screencast or a capture.
  void ShowPicture(const std::string& base64, bool captured);

  std::shared_ptr<ChromiumEngine> engine_;
  PageEvents* events_;  // valid until Close
  UiThreadQueue queue_;
  std::string targetId_;
  std::string sessionId_;
  std::string frameId_;
  HWND window_ = nullptr;
  bool closed_ = false;

  std::optional<Navigation> current_;
  std::map<std::string, int> statuses_;  // document status by loader
  std::map<std::string, bool> loaded_;   // loaders whose load event came
  std::map<std::string, std::string> documentRequests_;  // request id -> loader, for the main frame's documents
  std::shared_ptr<NativeDialog> dialog_;  // the script dialog on screen
  // Where a posted message comes from: the frame of each script context, and
  // the URI of the document the main frame shows.
  std::map<long long, std::string> contextFrames_;
  std::wstring documentUri_ = L"about:blank";

  std::mutex frameMutex_;
  FrameImage frame_;
  bool hasFrame_ = false;
  std::atomic<std::uint64_t> awaitingFrame_{0};  // navigation whose first frame is still to come
  std::uint64_t lastCompleted_ = 0;               // UI thread
  std::wstring awaitingUri_;                      // under frame_mutex_
  double awaitingSince_ = 0;
  std::uint64_t frames_ = 0;
  std::uint64_t framesCounted_ = 0;
  double countingSince_ = 0;
  double decodingMs_ = 0;  // spent decoding the frames counted so far in this interval
};

// What the web view owns: the page, closed when the web view goes.
class ChromiumPageHandle final : public PageEngine {
 public:
  explicit ChromiumPageHandle(std::shared_ptr<ChromiumPage> page) : page_(std::move(page)) {}
  ~ChromiumPageHandle() override { page_->Close(); }
  void Navigate(const std::wstring& uri) override { page_->Navigate(uri); }
  void NavigateToString(const std::wstring& html, PageKind) override { page_->NavigateToString(html); }
  void BoundsChanged(const RECT& bounds) override { page_->BoundsChanged(bounds); }
  void BackgroundChanged(COREWEBVIEW2_COLOR colour) override { page_->BackgroundChanged(colour); }
  void FiltersChanged() override {}  // every request is paused and matched against the filters as they stand
  void Stop() override { page_->Stop(); }

 private:
  std::shared_ptr<ChromiumPage> page_;
};

// --- ChromiumEngine -------------------------------------------------------

HRESULT ChromiumEngine::Start() {
  Runtime& runtime = Runtime::Get();
  CleanUpAbandonedProfiles();
  settings_ = ReadChromiumSettings();
  const ChromiumSettings& settings = settings_;
  const HRESULT result = browser_.Start(settings);
  if (FAILED(result)) {
    runtime.Report("browser did not start", JsonObjectText()
                                                .Text("program", std::wstring_view(settings.Program))
                                                .Text("result", FormatHresult(result))
                                                .Finish());
    return result;
  }
  std::weak_ptr<ChromiumEngine> weak = weak_from_this();
  browser_.Session().SetEventHandler([weak](const std::string& method, const Json& params, const std::string& sid) {
    if (auto self = weak.lock()) self->OnEvent(method, params, sid);
  });
  browser_.Session().SetLostHandler([weak] {
    if (auto self = weak.lock()) self->OnBrowserLost();
  });
  runtime.Report("browser started", JsonObjectText()
                                        .Integer("pid", static_cast<long long>(browser_.Pid()))
                                        .Text("profile", std::wstring_view(browser_.Profile()))
                                        .Text("program", std::wstring_view(settings.Program))
                                        .Text("host_rules", std::wstring_view(settings.HostRules))
                                        .Integer("trusted_keys", static_cast<long long>(settings.TrustedSpki.size()))
                                        .Integer("latency_ms", settings.LatencyMs)
                                        .Number("start_ms", browser_.StartedMs())
                                        .Number("wall_ms", WallMilliseconds())
                                        .Finish());
  return S_OK;
}

void ChromiumEngine::Shutdown() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (shutDown_) return;
    shutDown_ = true;
    pages_.clear();
  }
  if (!browser_.Running()) return;
  const unsigned long pid = browser_.Pid();
  const std::wstring profile = browser_.Profile();
  browser_.Shutdown();
  Runtime::Get().Report("browser closed", JsonObjectText()
                                              .Integer("pid", static_cast<long long>(pid))
                                              .Bool("running", LinuxProcessAlive(pid))
                                              .Text("profile", std::wstring_view(profile))
                                              .Finish());
}

void ChromiumEngine::OnBrowserLost() {
  std::vector<std::shared_ptr<ChromiumPage>> pages;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (shutDown_) return;  // closed by us
    for (const auto& [sessionId, page] : pages_) {
      if (auto open = page.lock()) pages.push_back(std::move(open));
    }
  }
  Runtime::Get().Report("browser connection lost",
                        JsonObjectText().Integer("pid", static_cast<long long>(browser_.Pid())).Finish());
  for (const auto& page : pages) page->BrowserLost();
}

void ChromiumEngine::Route(const std::string& sessionId, std::weak_ptr<ChromiumPage> page) {
  std::lock_guard<std::mutex> lock(mutex_);
  pages_[sessionId] = std::move(page);
}

void ChromiumEngine::Unroute(const std::string& sessionId) {
  std::lock_guard<std::mutex> lock(mutex_);
  pages_.erase(sessionId);
}

void ChromiumEngine::OnEvent(const std::string& method, const Json& params, const std::string& sessionId) {
  std::shared_ptr<ChromiumPage> page;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = pages_.find(sessionId);
    if (found != pages_.end()) page = found->second.lock();
  }
  if (page) page->OnEvent(method, params);
}

HRESULT ChromiumEngine::CreatePage(WebViewWindow& window, PageEvents& events, std::unique_ptr<PageEngine>& page) {
  auto opened = std::make_shared<ChromiumPage>(shared_from_this(), events);
  const HRESULT result = opened->Open(window);
  if (FAILED(result)) {
    opened->Close();
    return result;
  }
  window.SetContent(opened);
  page = std::make_unique<ChromiumPageHandle>(opened);
  return S_OK;
}

// --- ChromiumPage ---------------------------------------------------------

HRESULT ChromiumPage::Open(WebViewWindow& window) {
  Runtime& runtime = Runtime::Get();
  const double began = MillisecondsSinceLoad();
  window_ = window.Handle();
  if (!queue_.Create(runtime.Module())) return HRESULT_FROM_WIN32(GetLastError());
  DevToolsSession& devtools = Session();
  DevToolsAnswer answer = devtools.Call("Target.createTarget", Json{{"url", "about:blank"}});
  if (!answer.Ok()) return E_FAIL;
  targetId_ = Text(answer.Result, "targetId");
  answer = devtools.Call("Target.attachToTarget", Json{{"targetId", targetId_}, {"flatten", true}});
  if (!answer.Ok()) return E_FAIL;
  sessionId_ = Text(answer.Result, "sessionId");
  engine_->Route(sessionId_, weak_from_this());

  RECT client{};
  if (window_ != nullptr) GetClientRect(window_, &client);
  const int width = client.right > 0 ? client.right : DefaultViewportWidth;
  const int height = client.bottom > 0 ? client.bottom : DefaultViewportHeight;
  const std::pair<const char*, Json> setup[] = {
      {"Page.enable", Json::object()},
      {"Page.setLifecycleEventsEnabled", Json{{"enabled", true}}},
      {"Network.enable", Json::object()},
      {"Runtime.enable", Json::object()},
      {"Runtime.addBinding", Json{{"name", HostBindingName}}},
      {"Page.addScriptToEvaluateOnNewDocument", Json{{"source", HostBridgeScript}}},
      {"Runtime.addBinding", Json{{"name", FullScreenBindingName}}},
      {"Page.addScriptToEvaluateOnNewDocument", Json{{"source", FullScreenScript}}},
      {"Fetch.enable", Json{{"patterns", Json::array({Json{{"urlPattern", "*"}, {"requestStage", "Request"}}})}}},
      {"Emulation.setFocusEmulationEnabled", Json{{"enabled", true}}},
      {"Emulation.setDeviceMetricsOverride",
       Json{{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}}},
      {"Page.startScreencast",
       Json{{"format", "jpeg"},
            {"quality", FrameJpegQuality},
            {"maxWidth", 4096},
            {"maxHeight", 4096},
            {"everyNthFrame", 1}}},
  };
  for (const auto& [method, params] : setup) {
    answer = devtools.Call(method, params, sessionId_);
    if (!answer.Ok()) {
      runtime.Report("page set-up failed", JsonObjectText()
                                               .Text("command", std::string_view(method))
                                               .Text("error", std::string_view(answer.Error))
                                               .Finish());
      return E_FAIL;
    }
  }
  answer = devtools.Call("Page.getFrameTree", Json::object(), sessionId_);
  if (answer.Ok() && answer.Result.contains("frameTree")) frameId_ = Text(answer.Result["frameTree"]["frame"], "id");
  runtime.Report("page target", JsonObjectText()
                                    .Text("target", std::string_view(targetId_))
                                    .Text("frame", std::string_view(frameId_))
                                    .Integer("width", width)
                                    .Integer("height", height)
                                    .Number("open_ms", MillisecondsSinceLoad() - began)
                                    .Finish());
  return S_OK;
}

void ChromiumPage::Close() {
  if (closed_) return;
  closed_ = true;
  events_ = nullptr;
  if (dialog_) dialog_->Dismiss();
  dialog_.reset();
  if (!sessionId_.empty()) engine_->Unroute(sessionId_);
  if (!targetId_.empty() && Session().Connected()) {
    Session().Send("Target.closeTarget", Json{{"targetId", targetId_}});
  }
}

void ChromiumPage::WindowDestroyed() {
  // The shell's window is closing: the browser ends with it, as a runtime's
  // browser process ends with its last window.
  Close();
  engine_->Shutdown();
  window_ = nullptr;
}

void ChromiumPage::BrowserLost() {
  OnUi([](ChromiumPage& page) {
    if (page.dialog_) page.dialog_->Dismiss();
    page.dialog_.reset();
    if (page.current_) page.Complete(page.current_->Id, false);
    page.Deliver([](PageEvents& events) { events.ProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED); });
  });
}

void ChromiumPage::Stop() {
  if (!current_) return;
  Command("Page.stopLoading", Json::object());
  Complete(current_->Id, false, WebErrorStatus::OperationCanceled);
}

void ChromiumPage::Command(const std::string& method, Json params) {
  if (closed_) return;
  Session().Send(method, std::move(params), sessionId_);
}

void ChromiumPage::OnUi(std::function<void(ChromiumPage&)> work) {
  std::weak_ptr<ChromiumPage> weak = weak_from_this();
  queue_.Post([weak, work = std::move(work)] {
    if (auto self = weak.lock()) {
      if (!self->closed_) work(*self);
    }
  });
}

void ChromiumPage::Deliver(std::function<void(PageEvents&)> raise) {
  if (closed_ || events_ == nullptr) return;
  PageEventsRef events(events_);
  Runtime::Get().Pump().Schedule(0, 0, [events, raise = std::move(raise)] { raise(*events.Get()); });
}

void ChromiumPage::SupersedePending() {
  if (!current_) return;
  const Navigation old = *current_;
  current_.reset();
  Deliver([old](PageEvents& events) {
    events.NavigationCompleted(old.Id, old.Uri, false, true, WebErrorStatus::OperationCanceled);
  });
}

void ChromiumPage::Begin(const std::wstring& uri, bool pageString) {
  SupersedePending();
  const std::uint64_t id = Runtime::Get().NextNavigationId();
  current_ = Navigation{id, uri, pageString, {}};
}

void ChromiumPage::Navigate(const std::wstring& uri) {
  Begin(uri, false);
  const std::uint64_t id = current_->Id;
  std::weak_ptr<ChromiumPage> weak = weak_from_this();
  // The browser is asked only once NavigationStarting has been raised, as a
  // runtime asks its handlers before the request leaves.
  Deliver([weak, id, uri](PageEvents& events) {
    events.NavigationStarting(id, uri, false);
    auto self = weak.lock();
    if (!self || self->closed_ || !self->current_ || self->current_->Id != id) return;
    self->current_->Asked = true;
    self->Session().Send("Page.navigate", Json{{"url", WideToUtf8(uri)}}, self->sessionId_,
                         [weak, id](const DevToolsAnswer& answer) {
                           if (auto page = weak.lock()) {
                             page->OnUi([id, answer](ChromiumPage& p) { p.OnNavigateAnswer(id, answer, {}); });
                           }
                         });
  });
}

void ChromiumPage::NavigateToString(const std::wstring& html) {
  // A page from a string gets the origin about:blank, never that of the
  // document before it: a fresh about:blank first, then the content.
  Begin(PageStringUri, true);
  const std::uint64_t id = current_->Id;
  std::weak_ptr<ChromiumPage> weak = weak_from_this();
  Deliver([weak, id, html](PageEvents& events) {
    events.NavigationStarting(id, PageStringUri, false);
    auto self = weak.lock();
    if (!self || self->closed_ || !self->current_ || self->current_->Id != id) return;
    self->current_->Asked = true;
    self->Session().Send("Page.navigate", Json{{"url", "about:blank"}}, self->sessionId_,
                         [weak, id, html](const DevToolsAnswer& answer) {
                           if (auto page = weak.lock()) {
                             page->OnUi([id, answer, html](ChromiumPage& p) { p.OnNavigateAnswer(id, answer, html); });
                           }
                         });
  });
}

void ChromiumPage::OnNavigateAnswer(std::uint64_t id, const DevToolsAnswer& answer, const std::wstring& html) {
  if (!current_ || current_->Id != id) return;
  current_->Asked = false;
  const std::string error = answer.Ok() ? Text(answer.Result, "errorText") : answer.Error;
  if (!error.empty()) {
    Fail(id, error, 0);
    return;
  }
  if (current_->PageString) {
    std::weak_ptr<ChromiumPage> weak = weak_from_this();
    Session().Send("Page.setDocumentContent", Json{{"frameId", frameId_}, {"html", WideToUtf8(html)}}, sessionId_,
                   [weak, id](const DevToolsAnswer& set) {
                     if (auto page = weak.lock()) {
                       page->OnUi([id, ok = set.Ok()](ChromiumPage& p) { p.Complete(id, ok); });
                     }
                   });
    return;
  }
  current_->Loader = Text(answer.Result, "loaderId");
  if (current_->Loader.empty()) {
    Complete(id, true);  // within the document: nothing more to load
  } else if (loaded_.count(current_->Loader) != 0) {
    const int status = statuses_.count(current_->Loader) != 0 ? statuses_[current_->Loader] : 0;
    if (status >= 400) {
      Fail(id, {}, status);
    } else {
      Complete(id, true);
    }
  }
}

void ChromiumPage::Fail(std::uint64_t id, const std::string& error, int httpStatus) {
  if (!current_ || current_->Id != id) return;
  // An HTTP error status is a response, not a network error: no status of its own.
  const WebErrorStatus status = error.empty() ? WebErrorStatus::Unknown : WebErrorStatusOf(error);
  Runtime::Get().Journal().Note("navigation failed", JsonObjectText()
                                                         .Integer("navigation_id", static_cast<long long>(id))
                                                         .Text("uri", std::wstring_view(current_->Uri))
                                                         .Text("error", std::string_view(error))
                                                         .Integer("http_status", httpStatus)
                                                         .Text("web_error_status", WebErrorStatusName(status))
                                                         .Finish());
  Complete(id, false, status);
}

void ChromiumPage::OnPageNavigation(const std::wstring& uri, const std::string& loader) {
  // The runtime raises the same events as for the host's own navigations:
  // NavigationStarting now, NavigationCompleted when the load ends or fails.
  // A navigation still under way is superseded, as by the host's.
  Begin(uri, false);
  current_->Loader = loader;
  const std::uint64_t id = current_->Id;
  Deliver([id, uri](PageEvents& events) { events.NavigationStarting(id, uri, false); });
}

void ChromiumPage::Complete(std::uint64_t id, bool success, WebErrorStatus status) {
  if (!current_ || current_->Id != id) return;
  const Navigation done = *current_;
  current_.reset();
  statuses_.clear();
  loaded_.clear();
  documentRequests_.clear();
  {
    std::lock_guard<std::mutex> lock(frameMutex_);
    awaitingUri_ = done.Uri;
    awaitingSince_ = MillisecondsSinceLoad();
  }
  awaitingFrame_ = id;
  Deliver([done, success, status](PageEvents& events) {
    events.NavigationCompleted(done.Id, done.Uri, success, false, status);
  });
  lastCompleted_ = id;
  ScheduleCaptures(id);
}

void ChromiumPage::ScheduleCaptures(std::uint64_t completed) {
  std::weak_ptr<ChromiumPage> weak = weak_from_this();
  for (const unsigned delay : CompletedPageCaptureMs) {
    Runtime::Get().Pump().Schedule(delay, 0, [weak, completed] {
      if (auto self = weak.lock()) self->Capture(completed);
    });
  }
}

void ChromiumPage::Capture(std::uint64_t completed) {
  if (closed_ || current_ || lastCompleted_ != completed || !Session().Connected()) return;
  std::weak_ptr<ChromiumPage> weak = weak_from_this();
  Session().Send("Page.captureScreenshot", Json{{"format", "jpeg"}, {"quality", FrameJpegQuality}}, sessionId_,
                 [weak](const DevToolsAnswer& answer) {
                   auto self = weak.lock();
                   if (self && answer.Ok()) self->ShowPicture(Text(answer.Result, "data"), true);
                 });
}

void ChromiumPage::BoundsChanged(const RECT& bounds) {
  const LONG width = bounds.right - bounds.left;
  const LONG height = bounds.bottom - bounds.top;
  if (width <= 0 || height <= 0) return;  // minimised: the page keeps its size
  Command("Emulation.setDeviceMetricsOverride",
          Json{{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}});
}

void ChromiumPage::BackgroundChanged(COREWEBVIEW2_COLOR colour) {
  Command("Emulation.setDefaultBackgroundColorOverride",
          Json{{"color", Json{{"r", colour.R}, {"g", colour.G}, {"b", colour.B}, {"a", colour.A / 255.0}}}});
}

void ChromiumPage::OnEvent(const std::string& method, const Json& params) {
  if (method == "Page.screencastFrame") {
    OnFrame(params);
    return;
  }
  if (method == "Fetch.requestPaused" || method == "Network.requestWillBeSent" ||
      method == "Network.responseReceived" || method == "Network.loadingFailed" || method == "Page.lifecycleEvent" ||
      method == "Runtime.bindingCalled" || method == "Inspector.targetCrashed" ||
      method == "Page.frameStartedNavigating" || method == "Page.javascriptDialogOpening" ||
      method == "Page.javascriptDialogClosed" || method == "Page.frameNavigated" ||
      method == "Runtime.executionContextCreated" || method == "Runtime.executionContextDestroyed" ||
      method == "Runtime.executionContextsCleared" || method == "Page.windowOpen") {
    OnUi([method, params](ChromiumPage& page) { page.OnUiEvent(method, params); });
  }
}

void ChromiumPage::CloseOpenedTargets(const std::string& url) {
  const std::string opener = targetId_;
  std::weak_ptr<ChromiumPage> weak = weak_from_this();
  Session().Send("Target.getTargets", Json::object(), {}, [weak, opener, url](const DevToolsAnswer& answer) {
    auto self = weak.lock();
    if (!self || !answer.Ok()) return;
    for (const Json& target : answer.Result.value("targetInfos", Json::array())) {
      const std::string id = Text(target, "targetId");
      if (id == opener || Text(target, "type") != "page") continue;
      // A link with target=_blank opens without an opener; its address tells it.
      if (Text(target, "openerId") != opener && Text(target, "url") != url) continue;
      self->Session().Send("Target.closeTarget", Json{{"targetId", id}});
      Runtime::Get().Journal().Note("closed the browser's own window for a new-window request",
                                    JsonObjectText().Text("url", std::string_view(url)).Finish());
    }
  });
}

void ChromiumPage::OnUiEvent(const std::string& method, const Json& params) {
  if (method == "Fetch.requestPaused") {
    OnRequestPaused(params);
  } else if (method == "Page.frameStartedNavigating") {
    if (Text(params, "frameId") != frameId_ || !LoadsAnotherDocument(Text(params, "navigationType"))) return;
    if (current_ && current_->Asked && current_->Loader.empty()) {
      // What the host asked for, starting (the browser answers Page.navigate
      // after this); a page string's about:blank has no loader to follow.
      if (!current_->PageString) current_->Loader = Text(params, "loaderId");
      return;
    }
    OnPageNavigation(Utf8ToWide(Text(params, "url")), Text(params, "loaderId"));
  } else if (method == "Page.javascriptDialogOpening") {
    OnDialogOpening(params);
  } else if (method == "Page.javascriptDialogClosed") {
    // Closed by the browser (the page went): the player's box goes too.
    if (dialog_) dialog_->Dismiss();
    dialog_.reset();
  } else if (method == "Network.requestWillBeSent") {
    if (Text(params, "type") == "Document" && Text(params, "frameId") == frameId_) {
      documentRequests_[Text(params, "requestId")] = Text(params, "loaderId");
    }
    // A redirect of the document under way: NavigationStarting again, for the new URI.
    if (current_ && !current_->PageString && Text(params, "type") == "Document" &&
        Text(params, "frameId") == frameId_ && params.contains("redirectResponse") &&
        (current_->Loader.empty() || Text(params, "loaderId") == current_->Loader)) {
      const std::wstring target = Utf8ToWide(Text(params["request"], "url"));
      current_->Uri = target;
      const std::uint64_t id = current_->Id;
      Deliver([id, target](PageEvents& events) { events.NavigationStarting(id, target, true); });
    }
  } else if (method == "Network.responseReceived") {
    if (Text(params, "type") == "Document" && Text(params, "frameId") == frameId_ && params.contains("response")) {
      statuses_[Text(params, "loaderId")] = params["response"].value("status", 0);
    }
  } else if (method == "Network.loadingFailed") {
    // The event names only the request: its loader was seen when it left.
    const auto request = documentRequests_.find(Text(params, "requestId"));
    if (request == documentRequests_.end()) return;
    const std::string loader = request->second;
    documentRequests_.erase(request);
    if (current_ && !current_->PageString && !current_->Loader.empty() && loader == current_->Loader) {
      Fail(current_->Id, Text(params, "errorText"), 0);
    }
  } else if (method == "Page.lifecycleEvent") {
    if (Text(params, "name") != "load" || Text(params, "frameId") != frameId_) return;
    const std::string loader = Text(params, "loaderId");
    loaded_[loader] = true;
    if (current_ && !current_->PageString && current_->Loader == loader) {
      const int status = statuses_.count(loader) != 0 ? statuses_[loader] : 0;
      if (status >= 400) {
        Fail(current_->Id, {}, status);
      } else {
        Complete(current_->Id, true);
      }
    }
  } else if (method == "Page.frameNavigated") {
    const Json frame = params.value("frame", Json::object());
    if (Text(frame, "id") == frameId_) documentUri_ = Utf8ToWide(Text(frame, "url") + Text(frame, "urlFragment"));
  } else if (method == "Runtime.executionContextCreated") {
    const Json context = params.value("context", Json::object());
    contextFrames_[context.value("id", 0LL)] = Text(context.value("auxData", Json::object()), "frameId");
  } else if (method == "Runtime.executionContextDestroyed") {
    contextFrames_.erase(params.value("executionContextId", 0LL));
  } else if (method == "Runtime.executionContextsCleared") {
    contextFrames_.clear();
  } else if (method == "Runtime.bindingCalled" && Text(params, "name") == FullScreenBindingName) {
    const auto context = contextFrames_.find(params.value("executionContextId", 0LL));
    if (context == contextFrames_.end() || context->second != frameId_) return;
    const bool contains = Text(params, "payload") == "1";
    Deliver([contains](PageEvents& events) { events.FullScreenChanged(contains); });
  } else if (method == "Page.windowOpen") {
    // target=_blank or window.open: the browser has opened a target of its
    // own for it already. The web view's handlers decide; the browser's
    // target, which nobody sees, goes.
    const std::wstring uri = Utf8ToWide(Text(params, "url"));
    Deliver([uri](PageEvents& events) { events.NewWindowRequested(uri); });
    CloseOpenedTargets(Text(params, "url"));
  } else if (method == "Runtime.bindingCalled") {
    if (Text(params, "name") != HostBindingName) return;
    // Only the top-level document's messages reach the web view's handlers;
    // a frame inside it is not the document the shell knows.
    const auto context = contextFrames_.find(params.value("executionContextId", 0LL));
    if (context == contextFrames_.end() || context->second != frameId_) return;
    const std::string payload = Text(params, "payload");
    if (payload.empty()) return;
    const bool asJson = payload[0] == 'j';
    const std::wstring message = Utf8ToWide(std::string_view(payload).substr(1));
    const std::wstring source = documentUri_;
    Deliver([source, message, asJson](PageEvents& events) { events.MessagePosted(source, message, asJson); });
  } else if (method == "Inspector.targetCrashed") {
    Runtime::Get().Report("page crashed", JsonObjectText().Text("target", std::string_view(targetId_)).Finish());
    // The page's renderer is gone: the runtime reports its exit; the next
    // navigation brings a new renderer.
    OnUi([](ChromiumPage& page) {
      page.Deliver([](PageEvents& events) { events.ProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED); });
    });
  }
}

void ChromiumPage::OnDialogOpening(const Json& params) {
  // One dialog at a time: the browser holds the page's script until it is answered.
  if (dialog_) dialog_->Dismiss();
  const std::string type = Text(params, "type");
  const std::string defaultPrompt = Text(params, "defaultPrompt");
  const DialogLook look = DialogLookOf(type, Utf8ToWide(Text(params, "message")), Utf8ToWide(Text(params, "url")));
  Journal& journal = Runtime::Get().Journal();
  journal.Note("script dialog", JsonObjectText()
                                    .Text("type", std::string_view(type))
                                    .Text("title", std::wstring_view(look.Title))
                                    .Text("message", std::wstring_view(look.Text))
                                    .Finish());
  std::weak_ptr<ChromiumPage> weak = weak_from_this();
  // The player's answer comes on the dialog's thread; the session takes
  // commands from any thread. A prompt's answer is its default text: the
  // native box has no field to type one.
  dialog_ = NativeDialog::Show(look, [weak, type, defaultPrompt](bool accepted) {
    Runtime::Get().Journal().Note(
        "script dialog answered",
        JsonObjectText().Text("type", std::string_view(type)).Bool("accepted", accepted).Finish());
    auto self = weak.lock();
    if (!self || !self->Session().Connected()) return;
    Json answer{{"accept", accepted}};
    if (type == "prompt" && accepted) answer["promptText"] = defaultPrompt;
    self->Session().Send("Page.handleJavaScriptDialog", answer, self->sessionId_);
    // The page carries on and most likely paints what the answer changed:
    // captured as after a load, so that picture is shown whatever the screencast does.
    self->OnUi([](ChromiumPage& page) {
      if (!page.current_) page.ScheduleCaptures(page.lastCompleted_);
    });
  });
}

void ChromiumPage::OnRequestPaused(const Json& params) {
  const std::string requestId = Text(params, "requestId");
  const Json request = params.value("request", Json::object());
  const std::wstring uri = Utf8ToWide(Text(request, "url") + Text(request, "urlFragment"));
  const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context = ResourceContextOf(Text(params, "resourceType"));
  const Json browserHeaders = request.value("headers", Json::object());
  std::weak_ptr<ChromiumPage> weak = weak_from_this();
  const unsigned latency = engine_->settings().LatencyMs;
  Deliver([weak, requestId, uri, context, browserHeaders, latency](PageEvents& events) {
    bool filtered = false;
    const HeaderList set = events.RequestStarting(uri, context, filtered);
    Json continued = Json{{"requestId", requestId}};
    // Untouched unless a filter matched; then exactly what the handlers set
    // goes out beside the browser's own headers.
    if (filtered && !set.empty()) continued["headers"] = ContinueHeaders(browserHeaders, set);
    // With a latency set, the request waits here before it leaves, so what
    // happens to the server meanwhile decides its fate.
    Runtime::Get().Pump().Schedule(latency, 0, [weak, continued] {
      auto self = weak.lock();
      if (self && self->Session().Connected()) self->Session().Send("Fetch.continueRequest", continued, self->sessionId_);
    });
  });
}

void ChromiumPage::OnFrame(const Json& params) {
  // Acknowledge first: the browser sends the next frame only after that.
  Session().Send("Page.screencastFrameAck", Json{{"sessionId", params.value("sessionId", 0)}}, sessionId_);
  ShowPicture(Text(params, "data"), false);
}

void ChromiumPage::ShowPicture(const std::string& base64, bool captured) {
  const double decodeStart = MillisecondsSinceLoad();
  std::string bytes;
  FrameImage image;
  if (!DecodeBase64(base64, bytes) || FAILED(DecodeImage(bytes, image))) return;
  const double now = MillisecondsSinceLoad();
  std::wstring firstUri;
  double since = 0;
  bool firstOfProcess = false;
  std::uint64_t counted = 0;
  double countedMs = 0;
  double countedDecodingMs = 0;
  bool resized = false;
  const int width = image.Width;
  const int height = image.Height;
  {
    std::lock_guard<std::mutex> lock(frameMutex_);
    resized = hasFrame_ && (frame_.Width != width || frame_.Height != height);
    frame_ = std::move(image);
    firstOfProcess = !hasFrame_;
    hasFrame_ = true;
    ++frames_;
    decodingMs_ += now - decodeStart;
    if (countingSince_ == 0) countingSince_ = now;
    if (now - countingSince_ >= FrameCountIntervalMs) {
      counted = frames_ - framesCounted_;
      countedMs = now - countingSince_;
      countedDecodingMs = decodingMs_;
      decodingMs_ = 0;
      framesCounted_ = frames_;
      countingSince_ = now;
    }
    firstUri = awaitingUri_;
    since = awaitingSince_;
  }
  const std::uint64_t navigation = awaitingFrame_.exchange(0);
  if (window_ != nullptr) InvalidateRect(window_, nullptr, FALSE);
  Journal& journal = Runtime::Get().Journal();
  if (firstOfProcess || navigation != 0) {
    journal.Note("first frame", JsonObjectText()
                                    .Integer("navigation_id", static_cast<long long>(navigation))
                                    .Text("uri", std::wstring_view(navigation != 0 ? firstUri : std::wstring()))
                                    .Bool("first_of_process", firstOfProcess)
                                    .Text("source", captured ? "capture" : "screencast")
                                    .Number("after_completed_ms", navigation != 0 ? now - since : 0)
                                    .Integer("width", width)
                                    .Integer("height", height)
                                    .Number("wall_ms", WallMilliseconds())
                                    .Finish());
  }
  if (resized) journal.Note("frame size", JsonObjectText().Integer("width", width).Integer("height", height).Finish());
  if (counted > 0) {
    journal.Note("frames", JsonObjectText()
                               .Integer("count", static_cast<long long>(counted))
                               .Number("ms", countedMs)
                               .Number("decoding_ms", countedDecodingMs)
                               .Finish());
  }
}

bool ChromiumPage::Paint(HDC dc, const RECT& client, COLORREF background) {
  std::lock_guard<std::mutex> lock(frameMutex_);
  PaintFrame(dc, client, hasFrame_ ? frame_ : FrameImage{}, background);
  return true;
}

bool ChromiumPage::Input(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (closed_) return false;
  POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  if (message == WM_MOUSEWHEEL) ScreenToClient(window, &point);
  KeyModifiers modifiers;
  modifiers.Alt = GetKeyState(VK_MENU) < 0;
  modifiers.ctrl = GetKeyState(VK_CONTROL) < 0;
  modifiers.shift = GetKeyState(VK_SHIFT) < 0;
  const std::optional<InputCommand> command = InputCommandFor(message, wparam, point, modifiers);
  if (!command) return false;
  if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN) {
    SetFocus(window);  // keys go where the player clicked
    SetCapture(window);
  } else if ((message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP) &&
             GetCapture() == window) {
    ReleaseCapture();
  }
  Command(command->Method, command->Params);
  return true;
}

}  // namespace

std::shared_ptr<BrowserEngine> MakeChromiumEngine() { return std::make_shared<ChromiumEngine>(); }

}  // namespace quarvelin::standin
