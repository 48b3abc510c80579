// The seam between the stand-in's COM objects and what shows pages behind
// them. Two engines implement it: the scripted one (the default: outcomes,
// requests and messages come from the scenario) and Chromium
// (QUARVELIN_STANDIN_ENGINE=chromium: a real browser does the work). The
// environment, controller and web view talk to these interfaces only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "standin/scenario.h"
#include "standin/web_error_status.h"
#include "webview/webview_interfaces.h"

namespace quarvelin::standin {

class WebViewWindow;

using HeaderList = std::vector<std::pair<std::wstring, std::wstring>>;

// What an engine reports to its web view. Every call comes on the shell's UI
// thread, from a delivery of its own (never inside a call the shell made).
class PageEvents {
 public:
  // Keeps the web view alive while a delivery that names it is pending.
  virtual void KeepAlive() = 0;
  virtual void LetGo() = 0;

  virtual void NavigationStarting(std::uint64_t navigationId, const std::wstring& uri, bool redirected) = 0;
  // A request about to go out: raises WebResourceRequested when it matches a
  // filter and returns what the handlers set, which goes out with it (in the
  // order set). filtered says whether any filter matched.
  virtual HeaderList RequestStarting(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                                     bool& filtered) = 0;
  // status: why it failed (ignored on success).
  virtual void NavigationCompleted(std::uint64_t navigationId, const std::wstring& uri, bool success,
                                   bool superseded, WebErrorStatus status) = 0;
  // One of the runtime's processes failed (kind as the runtime numbers it).
  virtual void ProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) = 0;
  // source: the URI of the document that posted it.
  virtual void MessagePosted(const std::wstring& source, const std::wstring& message, bool asJson) = 0;
  // Whether any registered filter matches.
  virtual bool MatchesFilter(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) const = 0;
  // The page's element entered (true) or left full screen.
  virtual void FullScreenChanged(bool containsFullScreenElement) = 0;
  // The page asked for a new window (target=_blank, window.open) at uri.
  virtual void NewWindowRequested(const std::wstring& uri) = 0;

 protected:
  ~PageEvents() = default;
};

// A reference to the web view a delivery carries.
class PageEventsRef {
 public:
  PageEventsRef() = default;
  explicit PageEventsRef(PageEvents* events) : events_(events) {
    if (events_ != nullptr) events_->KeepAlive();
  }
  PageEventsRef(const PageEventsRef& other) : PageEventsRef(other.events_) {}
  PageEventsRef& operator=(PageEventsRef other) noexcept {
    std::swap(events_, other.events_);
    return *this;
  }
  ~PageEventsRef() {
    if (events_ != nullptr) events_->LetGo();
  }
  PageEvents* operator->() const { return events_; }
  PageEvents* Get() const { return events_; }

 private:
  PageEvents* events_ = nullptr;
};

// One web view's page: owned by the web view, used on the UI thread.
class PageEngine {
 public:
  virtual ~PageEngine() = default;
  // uri is in the form a browser requests it (scheme and host in lower case,
  // an origin given its root path).
  virtual void Navigate(const std::wstring& uri) = 0;
  virtual void NavigateToString(const std::wstring& html, PageKind page) = 0;
  virtual void BoundsChanged(const RECT& bounds) = 0;
  virtual void BackgroundChanged(COREWEBVIEW2_COLOR colour) = 0;
  virtual void FiltersChanged() = 0;
  // Stops the navigation under way, if any; it completes unsuccessfully,
  // cancelled.
  virtual void Stop() = 0;
};

// The environment's browser: started when the environment is created.
class BrowserEngine {
 public:
  virtual ~BrowserEngine() = default;
  // Blocks until the browser is ready; a failure fails the environment.
  virtual HRESULT Start() = 0;
  // The page for a new controller, drawing into window.
  virtual HRESULT CreatePage(WebViewWindow& window, PageEvents& events, std::unique_ptr<PageEngine>& page) = 0;
};

// The engine QUARVELIN_STANDIN_ENGINE names ("chromium", else scripted).
std::shared_ptr<BrowserEngine> MakeBrowserEngine();

}  // namespace quarvelin::standin
