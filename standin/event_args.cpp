#include "standin/event_args.h"

#include "standin/json.h"
#include "standin/text.h"

namespace quarvelin::standin {

namespace {

// QueryInterface for an object that answers IUnknown and one interface.
template <typename Interface>
HRESULT AnswerOne(Interface* self, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(Interface))) {
    *object = self;
    self->AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

bool SameHeaderName(const std::wstring& a, const wchar_t* b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b, -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

HRESULT NavigationStartingArgs::QueryInterface(REFIID iid, void** object) {
  return AnswerOne<ICoreWebView2NavigationStartingEventArgs>(this, iid, object);
}

HRESULT NavigationStartingArgs::get_Uri(LPWSTR* uri) {
  if (uri == nullptr) return E_POINTER;
  *uri = CoTaskMemDuplicate(uri_);
  return *uri != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT NavigationCompletedArgs::QueryInterface(REFIID iid, void** object) {
  return AnswerOne<ICoreWebView2NavigationCompletedEventArgs>(this, iid, object);
}

HRESULT NavigationCompletedArgs::get_IsSuccess(BOOL* success) {
  if (success == nullptr) return E_POINTER;
  *success = success_ ? TRUE : FALSE;
  return S_OK;
}

HRESULT WebMessageArgs::QueryInterface(REFIID iid, void** object) {
  return AnswerOne<ICoreWebView2WebMessageReceivedEventArgs>(this, iid, object);
}

HRESULT WebMessageArgs::TryGetWebMessageAsString(LPWSTR* message) {
  if (message == nullptr) return E_POINTER;
  *message = nullptr;
  if (as_json_) return E_INVALIDARG;
  *message = CoTaskMemDuplicate(message_);
  return *message != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT WebMessageArgs::get_WebMessageAsJson(LPWSTR* json) {
  if (json == nullptr) return E_POINTER;
  *json = CoTaskMemDuplicate(as_json_ ? message_ : Utf8ToWideText(QuoteJsonString(WideToUtf8(message_))));
  return *json != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT HttpRequestHeaders::QueryInterface(REFIID iid, void** object) {
  return AnswerOne<ICoreWebView2HttpRequestHeaders>(this, iid, object);
}

HRESULT HttpRequestHeaders::SetHeader(LPCWSTR name, LPCWSTR value) {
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

WebResourceRequest::WebResourceRequest(std::wstring uri)
    : uri_(std::move(uri)), headers_(new HttpRequestHeaders()) {}

HRESULT WebResourceRequest::QueryInterface(REFIID iid, void** object) {
  return AnswerOne<ICoreWebView2WebResourceRequest>(this, iid, object);
}

HRESULT WebResourceRequest::get_Headers(ICoreWebView2HttpRequestHeaders** headers) {
  if (headers == nullptr) return E_POINTER;
  *headers = headers_.get();
  (*headers)->AddRef();
  return S_OK;
}

HRESULT WebResourceRequestedArgs::QueryInterface(REFIID iid, void** object) {
  return AnswerOne<ICoreWebView2WebResourceRequestedEventArgs>(this, iid, object);
}

HRESULT WebResourceRequestedArgs::get_Request(ICoreWebView2WebResourceRequest** request) {
  if (request == nullptr) return E_POINTER;
  *request = request_.get();
  (*request)->AddRef();
  return S_OK;
}

}  // namespace quarvelin::standin
