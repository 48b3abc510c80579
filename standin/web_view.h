// The web view: the shell's calls, request filters, the events it raises and
// the visible window. What happens to a navigation is up to the engine behind
// it (page_engine.h), which reports back through PageEvents; every event is
// raised from a delivery of the pump, never inside the call that caused it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "standin/com_refs.h"
#include "standin/page_engine.h"
#include "standin/scenario.h"
#include "standin/settings.h"
#include "standin/web_view_window.h"
#include "webview/webview_interfaces.h"

namespace quarvelin::standin {

// The URI a page string is shown under; never under the game's origin.
inline constexpr wchar_t PageStringUri[] = L"about:blank";

class WebView final : public CountedObject<ICoreWebView2>, private PageEvents {
 public:
  WebView(HMODULE module, HWND parent);
  ~WebView() override;
  // Opens the engine's page in the window; a failure fails the controller.
  HRESULT Open(BrowserEngine& engine);
  const char* LedgerType() const override { return "WebView"; }

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override;
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                   EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                    EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                   EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                     EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                          COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                   EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
      ICoreWebView2ContainsFullScreenElementChangedEventHandler* handler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* contains) override;

  // The controller's accelerator keys: typed into this web view's window, so
  // raised here, with the controller as the sender. The controller forgets
  // itself before it goes (ControllerGone).
  HRESULT AddAcceleratorKeyHandler(ICoreWebView2Controller* sender,
                                   ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                   EventRegistrationToken* token);
  void ControllerGone();
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                              EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE Stop() override;

  // The controller's calls that concern the page.
  void SetBounds(const RECT& bounds);
  void SetBackground(COREWEBVIEW2_COLOR colour);
  // Gives the window the keyboard focus; true when it has it.
  bool TakeFocus();

 private:
  struct Filter {
    std::wstring Pattern;
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT Context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL;
  };

  // PageEvents
  void KeepAlive() override { AddInternalReference(); }
  void LetGo() override { ReleaseInternalReference(); }
  void NavigationStarting(std::uint64_t id, const std::wstring& uri, bool redirected) override;
  HeaderList RequestStarting(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                             bool& filtered) override;
  void NavigationCompleted(std::uint64_t id, const std::wstring& uri, bool success, bool superseded,
                           WebErrorStatus status) override;
  void MessagePosted(const std::wstring& source, const std::wstring& message, bool asJson) override;
  void ProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) override;
  bool MatchesFilter(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) const override;
  void FullScreenChanged(bool containsFullScreenElement) override;
  void NewWindowRequested(const std::wstring& uri) override;

  // True when a handler took the key, which then never reaches the page.
  bool AcceleratorKey(UINT message, WPARAM wparam, LPARAM lparam);

  EventRegistrationToken NextToken();

  WebViewWindow window_;
  InternalRef<Settings> settings_;
  std::vector<Filter> filters_;
  std::vector<HeldHandler<ICoreWebView2NavigationStartingEventHandler>> startingHandlers_;
  std::vector<HeldHandler<ICoreWebView2NavigationCompletedEventHandler>> completedHandlers_;
  std::vector<HeldHandler<ICoreWebView2WebMessageReceivedEventHandler>> messageHandlers_;
  std::vector<HeldHandler<ICoreWebView2WebResourceRequestedEventHandler>> requestHandlers_;
  std::vector<HeldHandler<ICoreWebView2ProcessFailedEventHandler>> processFailedHandlers_;
  std::vector<HeldHandler<ICoreWebView2NewWindowRequestedEventHandler>> newWindowHandlers_;
  std::vector<HeldHandler<ICoreWebView2ContainsFullScreenElementChangedEventHandler>> fullScreenHandlers_;
  std::vector<HeldHandler<ICoreWebView2AcceleratorKeyPressedEventHandler>> acceleratorHandlers_;
  ICoreWebView2Controller* acceleratorSender_ = nullptr;
  bool containsFullScreenElement_ = false;
  std::unique_ptr<PageEngine> page_;
  std::int64_t nextToken_ = 1;
};

}  // namespace quarvelin::standin
