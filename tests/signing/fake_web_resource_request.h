// Stand-ins for the web view's request objects: an event-arguments object that
// hands out a request, which hands out a header collection that records every
// SetHeader. They live on the test's stack; their counts show whether the code
// under test released every reference it took.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "webview/webview_interfaces.h"

namespace quarvelin::testing {

template <typename Interface>
class StackComObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(riid, __uuidof(IUnknown)) || IsEqualIID(riid, __uuidof(Interface))) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
  ULONG STDMETHODCALLTYPE Release() override { return --count_; }
  // 1 while only the test holds the object.
  ULONG Count() const { return count_; }

 private:
  std::atomic<ULONG> count_{1};
};

class FakeHeaders final : public StackComObject<ICoreWebView2HttpRequestHeaders> {
 public:
  HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) override {
    set.emplace_back(name, value);
    return setHeaderResult;
  }
  std::vector<std::pair<std::wstring, std::wstring>> set;
  HRESULT setHeaderResult = S_OK;
};

// What get_Request or get_Headers answers.
enum class Hand { Object, NullWithSuccess, Failure };

inline HRESULT HandOut(Hand hand, IUnknown* object, void** out) {
  switch (hand) {
    case Hand::Object:
      object->AddRef();
      *out = object;
      return S_OK;
    case Hand::NullWithSuccess:
      *out = nullptr;
      return S_OK;
    case Hand::Failure:
      break;
  }
  *out = nullptr;
  return E_FAIL;
}

class FakeRequest final : public StackComObject<ICoreWebView2WebResourceRequest> {
 public:
  explicit FakeRequest(FakeHeaders& headers, Hand hand = Hand::Object) : headers_(headers), hand_(hand) {}
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override {
    return HandOut(hand_, &headers_, reinterpret_cast<void**>(headers));
  }

 private:
  FakeHeaders& headers_;
  Hand hand_;
};

class FakeRequestedEventArgs final : public StackComObject<ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  explicit FakeRequestedEventArgs(FakeRequest& request, Hand hand = Hand::Object) : request_(request), hand_(hand) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    return HandOut(hand_, &request_, reinterpret_cast<void**>(request));
  }

 private:
  FakeRequest& request_;
  Hand hand_;
};

}  // namespace quarvelin::testing
