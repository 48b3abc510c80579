/*
 * Implements the getters of the event-argument objects and of the request headers collection.
 * String getters return a fresh CoTaskMem copy, or E_OUTOFMEMORY when MakeCoTaskString yields
 * null. Interface getters hand out the held object with an added reference for the caller.
 */
#include "standin/event_args.h"

#include "base/utf_conversion.h"
#include "standin/journal.h"
#include "webview/co_task_string.h"

namespace quarvelin::standin {

namespace {

// Ordinal, case-insensitive comparison; -1 lets b run to its terminator, so "Accept" matches
// L"accept" with no locale folding.
bool SameHeaderName(const std::wstring& a, const wchar_t* b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b, -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

HRESULT NavigationStartingArgs::get_Uri(LPWSTR* uri) {
  if (uri == nullptr) return E_POINTER;
  *uri = MakeCoTaskString(uri_);
  return *uri != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT NavigationCompletedArgs::get_IsSuccess(BOOL* success) {
  if (success == nullptr) return E_POINTER;
  *success = success_ ? TRUE : FALSE;
  return S_OK;
}

HRESULT NavigationCompletedArgs::get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) {
  if (status == nullptr) return E_POINTER;
  // A successful navigation reports no error.
  *status = success_ ? COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN : status_;
  return S_OK;
}

HRESULT ProcessFailedArgs::get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) {
  if (kind == nullptr) return E_POINTER;
  *kind = kind_;
  return S_OK;
}

HRESULT WebMessageArgs::get_Source(LPWSTR* source) {
  if (source == nullptr) return E_POINTER;
  *source = MakeCoTaskString(source_);
  return *source != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT WebMessageArgs::TryGetWebMessageAsString(LPWSTR* message) {
  if (message == nullptr) return E_POINTER;
  *message = nullptr;
  if (asJson_) return E_INVALIDARG;
  *message = MakeCoTaskString(message_);
  return *message != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT WebMessageArgs::get_WebMessageAsJson(LPWSTR* json) {
  if (json == nullptr) return E_POINTER;
  *json = MakeCoTaskString(asJson_ ? message_ : Utf8ToWide(QuoteJsonString(WideToUtf8(message_))));
  return *json != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT HttpRequestHeaders::SetHeader(LPCWSTR name, LPCWSTR value) {
  // An empty value is allowed; only a missing or empty name, or a null value, is refused.
  if (name == nullptr || *name == L'\0' || value == nullptr) return E_INVALIDARG;
  for (auto& header : headers_) {
    if (SameHeaderName(header.first, name)) {
      header.second = value;
      return S_OK;
    }
  }
  headers_.emplace_back(name, value);
  return S_OK;
}

// One headers object per request, so every get_Headers call returns the same collection and
// Headers() sees changes made through it.
WebResourceRequest::WebResourceRequest(std::wstring uri)
    : uri_(std::move(uri)), headers_(MakeInternal<HttpRequestHeaders>()) {}

HRESULT WebResourceRequest::get_Headers(ICoreWebView2HttpRequestHeaders** headers) {
  if (headers == nullptr) return E_POINTER;
  *headers = headers_.Get();
  (*headers)->AddRef();
  return S_OK;
}

HRESULT WebResourceRequestedArgs::get_Request(ICoreWebView2WebResourceRequest** request) {
  if (request == nullptr) return E_POINTER;
  *request = request_.Get();
  (*request)->AddRef();
  return S_OK;
}

}  // namespace quarvelin::standin
