#include "standin/chromium_engine.h"

#include <windowsx.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "standin/chromium_browser.h"
#include "standin/chromium_input.h"
#include "standin/chromium_page_script.h"
#include "standin/chromium_requests.h"
#include "standin/devtools_session.h"
#include "standin/frame_image.h"
#include "standin/journal.h"
#include "standin/runtime.h"
#include "standin/text.h"
#include "standin/ui_thread_queue.h"
#include "standin/web_view.h"
#include "standin/web_view_window.h"

namespace quarvelin::standin {

namespace {

constexpr int DefaultViewportWidth = 800;
constexpr int DefaultViewportHeight = 600;
constexpr double FrameCountIntervalMs = 1000;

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

  ChromiumBrowser& browser() { return browser_; }
  const ChromiumSettings& settings() const { return settings_; }
  void Route(const std::string& session_id, std::weak_ptr<ChromiumPage> page);
  void Unroute(const std::string& session_id);
  void Shutdown();

 private:
  void OnEvent(const std::string& method, const Json& params, const std::string& session_id);

  ChromiumBrowser browser_;
  ChromiumSettings settings_;
  std::mutex mutex_;
  std::map<std::string, std::weak_ptr<ChromiumPage>> pages_;
  bool shut_down_ = false;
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

  // The session's thread.
  void OnEvent(const std::string& method, const Json& params);

 private:
  struct Navigation {
    std::uint64_t id = 0;
    std::wstring uri;
    bool page_string = false;
    std::string loader;  // the document's loader, once the browser said
  };

  DevToolsSession& session() { return engine_->browser().session(); }
  void Command(const std::string& method, Json params);
  // Runs work on the UI thread if this page is still open then.
  void OnUi(std::function<void(ChromiumPage&)> work);
  // Raises something on the web view from a delivery of its own.
  void Deliver(std::function<void(PageEvents&)> raise);

  void Begin(const std::wstring& uri, bool page_string);
  void SupersedePending();
  void Complete(std::uint64_t id, bool success);
  void OnNavigateAnswer(std::uint64_t id, const DevToolsAnswer& answer, const std::wstring& html);
  void OnUiEvent(const std::string& method, const Json& params);
  void OnRequestPaused(const Json& params);
  void OnFrame(const Json& params);

  std::shared_ptr<ChromiumEngine> engine_;
  PageEvents* events_;  // valid until Close
  UiThreadQueue queue_;
  std::string target_id_;
  std::string session_id_;
  std::string frame_id_;
  HWND window_ = nullptr;
  bool closed_ = false;

  std::optional<Navigation> current_;
  std::map<std::string, int> statuses_;  // document status by loader
  std::map<std::string, bool> loaded_;   // loaders whose load event came

  std::mutex frame_mutex_;
  FrameImage frame_;
  bool has_frame_ = false;
  std::atomic<std::uint64_t> awaiting_frame_{0};  // navigation whose first frame is still to come
  std::wstring awaiting_uri_;                      // under frame_mutex_
  double awaiting_since_ = 0;
  std::uint64_t frames_ = 0;
  std::uint64_t frames_counted_ = 0;
  double counting_since_ = 0;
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
                                                .Text("program", std::wstring_view(settings.program))
                                                .Text("result", FormatHresult(result))
                                                .Finish());
    return result;
  }
  std::weak_ptr<ChromiumEngine> weak = weak_from_this();
  browser_.session().SetEventHandler([weak](const std::string& method, const Json& params, const std::string& sid) {
    if (auto self = weak.lock()) self->OnEvent(method, params, sid);
  });
  runtime.Report("browser started", JsonObjectText()
                                        .Integer("pid", static_cast<long long>(browser_.pid()))
                                        .Text("profile", std::wstring_view(browser_.profile()))
                                        .Text("program", std::wstring_view(settings.program))
                                        .Text("host_rules", std::wstring_view(settings.host_rules))
                                        .Integer("trusted_keys", static_cast<long long>(settings.trusted_spki.size()))
                                        .Integer("latency_ms", settings.latency_ms)
                                        .Number("start_ms", browser_.started_ms())
                                        .Number("wall_ms", WallMilliseconds())
                                        .Finish());
  return S_OK;
}

void ChromiumEngine::Shutdown() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (shut_down_) return;
    shut_down_ = true;
    pages_.clear();
  }
  if (!browser_.running()) return;
  const unsigned long pid = browser_.pid();
  const std::wstring profile = browser_.profile();
  browser_.Shutdown();
  Runtime::Get().Report("browser closed", JsonObjectText()
                                              .Integer("pid", static_cast<long long>(pid))
                                              .Bool("running", LinuxProcessAlive(pid))
                                              .Text("profile", std::wstring_view(profile))
                                              .Finish());
}

void ChromiumEngine::Route(const std::string& session_id, std::weak_ptr<ChromiumPage> page) {
  std::lock_guard<std::mutex> lock(mutex_);
  pages_[session_id] = std::move(page);
}

void ChromiumEngine::Unroute(const std::string& session_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  pages_.erase(session_id);
}

void ChromiumEngine::OnEvent(const std::string& method, const Json& params, const std::string& session_id) {
  std::shared_ptr<ChromiumPage> page;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = pages_.find(session_id);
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
  window_ = window.handle();
  if (!queue_.Create(runtime.module())) return HRESULT_FROM_WIN32(GetLastError());
  DevToolsSession& devtools = session();
  DevToolsAnswer answer = devtools.Call("Target.createTarget", Json{{"url", "about:blank"}});
  if (!answer.ok()) return E_FAIL;
  target_id_ = Text(answer.result, "targetId");
  answer = devtools.Call("Target.attachToTarget", Json{{"targetId", target_id_}, {"flatten", true}});
  if (!answer.ok()) return E_FAIL;
  session_id_ = Text(answer.result, "sessionId");
  engine_->Route(session_id_, weak_from_this());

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
      {"Fetch.enable", Json{{"patterns", Json::array({Json{{"urlPattern", "*"}, {"requestStage", "Request"}}})}}},
      {"Emulation.setFocusEmulationEnabled", Json{{"enabled", true}}},
      {"Emulation.setDeviceMetricsOverride",
       Json{{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}}},
      {"Page.startScreencast",
       Json{{"format", "jpeg"}, {"quality", 90}, {"maxWidth", 4096}, {"maxHeight", 4096}, {"everyNthFrame", 1}}},
  };
  for (const auto& [method, params] : setup) {
    answer = devtools.Call(method, params, session_id_);
    if (!answer.ok()) {
      runtime.Report("page set-up failed", JsonObjectText()
                                               .Text("command", std::string_view(method))
                                               .Text("error", std::string_view(answer.error))
                                               .Finish());
      return E_FAIL;
    }
  }
  answer = devtools.Call("Page.getFrameTree", Json::object(), session_id_);
  if (answer.ok() && answer.result.contains("frameTree")) frame_id_ = Text(answer.result["frameTree"]["frame"], "id");
  runtime.Report("page target", JsonObjectText()
                                    .Text("target", std::string_view(target_id_))
                                    .Text("frame", std::string_view(frame_id_))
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
  if (!session_id_.empty()) engine_->Unroute(session_id_);
  if (!target_id_.empty() && session().connected()) {
    session().Send("Target.closeTarget", Json{{"targetId", target_id_}});
  }
}

void ChromiumPage::WindowDestroyed() {
  // The shell's window is closing: the browser ends with it, as a runtime's
  // browser process ends with its last window.
  Close();
  engine_->Shutdown();
  window_ = nullptr;
}

void ChromiumPage::Command(const std::string& method, Json params) {
  if (closed_) return;
  session().Send(method, std::move(params), session_id_);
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
  Runtime::Get().pump().Schedule(0, 0, [events, raise = std::move(raise)] { raise(*events.get()); });
}

void ChromiumPage::SupersedePending() {
  if (!current_) return;
  const Navigation old = *current_;
  current_.reset();
  Deliver([old](PageEvents& events) { events.NavigationCompleted(old.id, old.uri, false, true); });
}

void ChromiumPage::Begin(const std::wstring& uri, bool page_string) {
  SupersedePending();
  const std::uint64_t id = Runtime::Get().NextNavigationId();
  current_ = Navigation{id, uri, page_string, {}};
}

void ChromiumPage::Navigate(const std::wstring& uri) {
  Begin(uri, false);
  const std::uint64_t id = current_->id;
  std::weak_ptr<ChromiumPage> weak = weak_from_this();
  // The browser is asked only once NavigationStarting has been raised, as a
  // runtime asks its handlers before the request leaves.
  Deliver([weak, id, uri](PageEvents& events) {
    events.NavigationStarting(id, uri, false);
    auto self = weak.lock();
    if (!self || self->closed_ || !self->current_ || self->current_->id != id) return;
    self->session().Send("Page.navigate", Json{{"url", WideToUtf8(uri)}}, self->session_id_,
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
  const std::uint64_t id = current_->id;
  std::weak_ptr<ChromiumPage> weak = weak_from_this();
  Deliver([weak, id, html](PageEvents& events) {
    events.NavigationStarting(id, PageStringUri, false);
    auto self = weak.lock();
    if (!self || self->closed_ || !self->current_ || self->current_->id != id) return;
    self->session().Send("Page.navigate", Json{{"url", "about:blank"}}, self->session_id_,
                         [weak, id, html](const DevToolsAnswer& answer) {
                           if (auto page = weak.lock()) {
                             page->OnUi([id, answer, html](ChromiumPage& p) { p.OnNavigateAnswer(id, answer, html); });
                           }
                         });
  });
}

void ChromiumPage::OnNavigateAnswer(std::uint64_t id, const DevToolsAnswer& answer, const std::wstring& html) {
  if (!current_ || current_->id != id) return;
  const std::string error = answer.ok() ? Text(answer.result, "errorText") : answer.error;
  if (!error.empty()) {
    Runtime::Get().journal().Note("navigation failed in the browser",
                                  JsonObjectText()
                                      .Integer("navigation_id", static_cast<long long>(id))
                                      .Text("error", std::string_view(error))
                                      .Finish());
    Complete(id, false);
    return;
  }
  if (current_->page_string) {
    std::weak_ptr<ChromiumPage> weak = weak_from_this();
    session().Send("Page.setDocumentContent", Json{{"frameId", frame_id_}, {"html", WideToUtf8(html)}}, session_id_,
                   [weak, id](const DevToolsAnswer& set) {
                     if (auto page = weak.lock()) {
                       page->OnUi([id, ok = set.ok()](ChromiumPage& p) { p.Complete(id, ok); });
                     }
                   });
    return;
  }
  current_->loader = Text(answer.result, "loaderId");
  if (current_->loader.empty()) {
    Complete(id, true);  // within the document: nothing more to load
  } else if (loaded_.count(current_->loader) != 0) {
    const int status = statuses_.count(current_->loader) != 0 ? statuses_[current_->loader] : 0;
    Complete(id, status < 400);
  }
}

void ChromiumPage::Complete(std::uint64_t id, bool success) {
  if (!current_ || current_->id != id) return;
  const Navigation done = *current_;
  current_.reset();
  statuses_.clear();
  loaded_.clear();
  {
    std::lock_guard<std::mutex> lock(frame_mutex_);
    awaiting_uri_ = done.uri;
    awaiting_since_ = MillisecondsSinceLoad();
  }
  awaiting_frame_ = id;
  Deliver([done, success](PageEvents& events) { events.NavigationCompleted(done.id, done.uri, success, false); });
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
      method == "Runtime.bindingCalled" || method == "Inspector.targetCrashed") {
    OnUi([method, params](ChromiumPage& page) { page.OnUiEvent(method, params); });
  }
}

void ChromiumPage::OnUiEvent(const std::string& method, const Json& params) {
  if (method == "Fetch.requestPaused") {
    OnRequestPaused(params);
  } else if (method == "Network.requestWillBeSent") {
    // A redirect of the document under way: NavigationStarting again, for the new URI.
    if (current_ && !current_->page_string && Text(params, "type") == "Document" &&
        Text(params, "frameId") == frame_id_ && params.contains("redirectResponse") &&
        (current_->loader.empty() || Text(params, "loaderId") == current_->loader)) {
      const std::wstring target = Utf8ToWideText(Text(params["request"], "url"));
      current_->uri = target;
      const std::uint64_t id = current_->id;
      Deliver([id, target](PageEvents& events) { events.NavigationStarting(id, target, true); });
    }
  } else if (method == "Network.responseReceived") {
    if (Text(params, "type") == "Document" && Text(params, "frameId") == frame_id_ && params.contains("response")) {
      statuses_[Text(params, "loaderId")] = params["response"].value("status", 0);
    }
  } else if (method == "Network.loadingFailed") {
    if (current_ && !current_->page_string && Text(params, "type") == "Document" &&
        !current_->loader.empty() && Text(params, "loaderId") == current_->loader && !params.value("canceled", false)) {
      Complete(current_->id, false);
    }
  } else if (method == "Page.lifecycleEvent") {
    if (Text(params, "name") != "load" || Text(params, "frameId") != frame_id_) return;
    const std::string loader = Text(params, "loaderId");
    loaded_[loader] = true;
    if (current_ && !current_->page_string && current_->loader == loader) {
      const int status = statuses_.count(loader) != 0 ? statuses_[loader] : 0;
      Complete(current_->id, status < 400);
    }
  } else if (method == "Runtime.bindingCalled") {
    if (Text(params, "name") != HostBindingName) return;
    const std::string payload = Text(params, "payload");
    if (payload.empty()) return;
    const bool as_json = payload[0] == 'j';
    const std::wstring message = Utf8ToWideText(std::string_view(payload).substr(1));
    Deliver([message, as_json](PageEvents& events) { events.MessagePosted(message, as_json); });
  } else if (method == "Inspector.targetCrashed") {
    Runtime::Get().Report("page crashed", JsonObjectText().Text("target", std::string_view(target_id_)).Finish());
  }
}

void ChromiumPage::OnRequestPaused(const Json& params) {
  const std::string request_id = Text(params, "requestId");
  const Json request = params.value("request", Json::object());
  const std::wstring uri = Utf8ToWideText(Text(request, "url") + Text(request, "urlFragment"));
  const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context = ResourceContextOf(Text(params, "resourceType"));
  const Json browser_headers = request.value("headers", Json::object());
  std::weak_ptr<ChromiumPage> weak = weak_from_this();
  const unsigned latency = engine_->settings().latency_ms;
  Deliver([weak, request_id, uri, context, browser_headers, latency](PageEvents& events) {
    bool filtered = false;
    const HeaderList set = events.RequestStarting(uri, context, filtered);
    Json continued = Json{{"requestId", request_id}};
    // Untouched unless a filter matched; then exactly what the handlers set
    // goes out beside the browser's own headers.
    if (filtered && !set.empty()) continued["headers"] = ContinueHeaders(browser_headers, set);
    // With a latency set, the request waits here before it leaves, so what
    // happens to the server meanwhile decides its fate.
    Runtime::Get().pump().Schedule(latency, 0, [weak, continued] {
      auto self = weak.lock();
      if (self && self->session().connected()) self->session().Send("Fetch.continueRequest", continued, self->session_id_);
    });
  });
}

void ChromiumPage::OnFrame(const Json& params) {
  // Acknowledge first: the browser sends the next frame only after that.
  session().Send("Page.screencastFrameAck", Json{{"sessionId", params.value("sessionId", 0)}}, session_id_);
  std::string bytes;
  FrameImage image;
  if (!DecodeBase64(Text(params, "data"), bytes) || FAILED(DecodeImage(bytes, image))) return;
  const double now = MillisecondsSinceLoad();
  std::wstring first_uri;
  double since = 0;
  bool first_of_process = false;
  std::uint64_t counted = 0;
  double counted_ms = 0;
  bool resized = false;
  const int width = image.width;
  const int height = image.height;
  {
    std::lock_guard<std::mutex> lock(frame_mutex_);
    resized = has_frame_ && (frame_.width != width || frame_.height != height);
    frame_ = std::move(image);
    first_of_process = !has_frame_;
    has_frame_ = true;
    ++frames_;
    if (counting_since_ == 0) counting_since_ = now;
    if (now - counting_since_ >= FrameCountIntervalMs) {
      counted = frames_ - frames_counted_;
      counted_ms = now - counting_since_;
      frames_counted_ = frames_;
      counting_since_ = now;
    }
    first_uri = awaiting_uri_;
    since = awaiting_since_;
  }
  const std::uint64_t navigation = awaiting_frame_.exchange(0);
  if (window_ != nullptr) InvalidateRect(window_, nullptr, FALSE);
  Journal& journal = Runtime::Get().journal();
  if (first_of_process || navigation != 0) {
    journal.Note("first frame", JsonObjectText()
                                    .Integer("navigation_id", static_cast<long long>(navigation))
                                    .Text("uri", std::wstring_view(navigation != 0 ? first_uri : std::wstring()))
                                    .Bool("first_of_process", first_of_process)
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
                               .Number("ms", counted_ms)
                               .Finish());
  }
}

bool ChromiumPage::Paint(HDC dc, const RECT& client, COLORREF background) {
  std::lock_guard<std::mutex> lock(frame_mutex_);
  PaintFrame(dc, client, has_frame_ ? frame_ : FrameImage{}, background);
  return true;
}

bool ChromiumPage::Input(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (closed_) return false;
  POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  if (message == WM_MOUSEWHEEL) ScreenToClient(window, &point);
  KeyModifiers modifiers;
  modifiers.alt = GetKeyState(VK_MENU) < 0;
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
  Command(command->method, command->params);
  return true;
}

}  // namespace

std::shared_ptr<BrowserEngine> MakeChromiumEngine() { return std::make_shared<ChromiumEngine>(); }

}  // namespace quarvelin::standin
