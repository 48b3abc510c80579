// The argument objects the stand-in passes to event handlers, and the request
// and header collection behind a WebResourceRequested event.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "standin/com_refs.h"
#include "webview/webview_interfaces.h"

namespace quarvelin::standin {

class NavigationStartingArgs final : public CountedObject<ICoreWebView2NavigationStartingEventArgs> {
 public:
  explicit NavigationStartingArgs(std::wstring uri) : uri_(std::move(uri)) {}
  const char* LedgerType() const override { return "NavigationStartingEventArgs"; }
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;

 private:
  std::wstring uri_;
};

class NavigationCompletedArgs final : public CountedObject<ICoreWebView2NavigationCompletedEventArgs> {
 public:
  NavigationCompletedArgs(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status) : success_(success), status_(status) {}
  const char* LedgerType() const override { return "NavigationCompletedEventArgs"; }
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override;
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override;

 private:
  bool success_;
  COREWEBVIEW2_WEB_ERROR_STATUS status_;
};

class ProcessFailedArgs final : public CountedObject<ICoreWebView2ProcessFailedEventArgs> {
 public:
  explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind) : kind_(kind) {}
  const char* LedgerType() const override { return "ProcessFailedEventArgs"; }
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override;

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

class WebMessageArgs final : public CountedObject<ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  WebMessageArgs(std::wstring source, std::wstring message, bool asJson)
      : source_(std::move(source)), message_(std::move(message)), asJson_(asJson) {}
  const char* LedgerType() const override { return "WebMessageReceivedEventArgs"; }
  // The URI of the document that posted the message.
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override;
  // A message posted as JSON is not a string: E_INVALIDARG and a null result,
  // as the runtime answers.
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* message) override;
  // A string comes back quoted and escaped; a message posted as JSON, as
  // posted.
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override;

 private:
  std::wstring source_;
  std::wstring message_;
  bool asJson_;
};

using HeaderList = std::vector<std::pair<std::wstring, std::wstring>>;

class HttpRequestHeaders final : public CountedObject<ICoreWebView2HttpRequestHeaders> {
 public:
  const char* LedgerType() const override { return "HttpRequestHeaders"; }
  // Setting a header again replaces its value where it stands (names compare
  // without regard to case, as HTTP does).
  HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) override;
  const HeaderList& Headers() const { return headers_; }

 private:
  HeaderList headers_;
};

class WebResourceRequest final : public CountedObject<ICoreWebView2WebResourceRequest> {
 public:
  explicit WebResourceRequest(std::wstring uri);
  const char* LedgerType() const override { return "WebResourceRequest"; }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override;
  const std::wstring& Uri() const { return uri_; }
  const HeaderList& Headers() const { return headers_->Headers(); }

 private:
  std::wstring uri_;
  InternalRef<HttpRequestHeaders> headers_;
};

class WebResourceRequestedArgs final : public CountedObject<ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  explicit WebResourceRequestedArgs(InternalRef<WebResourceRequest> request) : request_(std::move(request)) {}
  const char* LedgerType() const override { return "WebResourceRequestedEventArgs"; }
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override;

 private:
  InternalRef<WebResourceRequest> request_;
};

}  // namespace quarvelin::standin
