// A web resource request as the runtime hands one to a WebResourceRequested
// handler: event arguments that hand out a request, which hands out a header
// collection that records every SetHeader. The support tool shows what the
// shell's signer sets through it; the tests check the signer with it (and can
// make each step answer with nothing or a failure).
#pragma once

#include <windows.h>
#include <wrl/client.h>

#include <string>
#include <utility>
#include <vector>

#include "webview/com_object.h"
#include "webview/webview_interfaces.h"

namespace quarvelin {

// What get_Request or get_Headers answers.
enum class HandOut { Object, NullWithSuccess, Failure };

class RecordingHeaders final : public ComObject<ICoreWebView2HttpRequestHeaders> {
 public:
  HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) override {
    Set.emplace_back(name, value);
    return SetHeaderResult;
  }

  // Every header set, in order, whatever SetHeader answered.
  std::vector<std::pair<std::wstring, std::wstring>> Set;
  HRESULT SetHeaderResult = S_OK;
};

namespace recording_request_detail {

template <typename Interface>
HRESULT Answer(HandOut handOut, Interface* object, Interface** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (handOut == HandOut::Failure) return E_FAIL;
  if (handOut == HandOut::Object) {
    object->AddRef();
    *out = object;
  }
  return S_OK;
}

}  // namespace recording_request_detail

class RecordingRequest final : public ComObject<ICoreWebView2WebResourceRequest> {
 public:
  RecordingRequest(Microsoft::WRL::ComPtr<RecordingHeaders> headers, HandOut handOut)
      : headers_(std::move(headers)), handOut_(handOut) {}
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override {
    return recording_request_detail::Answer<ICoreWebView2HttpRequestHeaders>(handOut_, headers_.Get(), headers);
  }

 private:
  Microsoft::WRL::ComPtr<RecordingHeaders> headers_;
  HandOut handOut_;
};

class RecordingRequestedEventArgs final : public ComObject<ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  RecordingRequestedEventArgs(Microsoft::WRL::ComPtr<RecordingRequest> request, HandOut handOut)
      : request_(std::move(request)), handOut_(handOut) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    return recording_request_detail::Answer<ICoreWebView2WebResourceRequest>(handOut_, request_.Get(), request);
  }

 private:
  Microsoft::WRL::ComPtr<RecordingRequest> request_;
  HandOut handOut_;
};

// The three objects, wired together; all three null when memory is exhausted.
struct RecordingRequestObjects {
  Microsoft::WRL::ComPtr<RecordingHeaders> Headers;
  Microsoft::WRL::ComPtr<RecordingRequest> Request;
  Microsoft::WRL::ComPtr<RecordingRequestedEventArgs> Args;
};

inline RecordingRequestObjects MakeRecordingRequest(HandOut request = HandOut::Object,
                                                    HandOut headers = HandOut::Object) {
  RecordingRequestObjects made;
  made.Headers = MakeComObject<RecordingHeaders>();
  if (made.Headers) made.Request = MakeComObject<RecordingRequest>(made.Headers, headers);
  if (made.Request) made.Args = MakeComObject<RecordingRequestedEventArgs>(made.Request, request);
  if (!made.Args) return {};
  return made;
}

}  // namespace quarvelin
