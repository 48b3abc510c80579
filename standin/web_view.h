// The web view: navigations, their events, request filters, web messages the
// scenario posts, and the visible window. Every event is queued on the
// delivery pump and raised later from the message loop, never inside the call
// that caused it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "standin/com_refs.h"
#include "standin/scenario.h"
#include "standin/settings.h"
#include "standin/web_view_window.h"
#include "webview/webview_interfaces.h"

namespace quarvelin::standin {

// The URI a page string is shown under; never under the game's origin.
inline constexpr wchar_t PageStringUri[] = L"about:blank";

class WebView final : public CountedObject<ICoreWebView2> {
 public:
  WebView(HMODULE module, HWND parent);
  ~WebView() override;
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

  WebViewWindow& Window() { return window_; }

 private:
  struct PendingNavigation {
    std::uint64_t Id = 0;
    std::wstring Uri;          // as reported so far (the redirect target once that has started)
    bool PageString = false;
    PageKind Page = PageKind::Other;
  };

  struct Filter {
    std::wstring Pattern;
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT Context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL;
  };

  void BeginNavigation(const std::wstring& uri, bool pageString, PageKind page, const PlannedNavigation& plan);
  void SupersedePending();
  void DeliverStarting(std::uint64_t id, const std::wstring& uri, bool redirected);
  void SendRequest(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context);
  void DeliverCompleted(std::uint64_t id, const std::wstring& uri, bool success, bool superseded);
  void DeliverMessage(std::uint64_t document, const std::wstring& message, bool asJson);
  void ScheduleMessages(const LoadedDocument& document);
  bool MatchesFilter(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) const;
  EventRegistrationToken NextToken();

  WebViewWindow window_;
  InternalRef<Settings> settings_;
  std::vector<Filter> filters_;
  std::vector<HeldHandler<ICoreWebView2NavigationStartingEventHandler>> startingHandlers_;
  std::vector<HeldHandler<ICoreWebView2NavigationCompletedEventHandler>> completedHandlers_;
  std::vector<HeldHandler<ICoreWebView2WebMessageReceivedEventHandler>> messageHandlers_;
  std::vector<HeldHandler<ICoreWebView2WebResourceRequestedEventHandler>> requestHandlers_;
  std::optional<PendingNavigation> pending_;
  std::uint64_t document_ = 0;  // counts documents shown; a posted message belongs to one
  std::int64_t nextToken_ = 1;
};

}  // namespace quarvelin::standin
