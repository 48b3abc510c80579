// Handler objects for tests: like the shell's, but wrapping a std::function so
// a test can capture what it needs, and counting their references so tests can
// see what the runtime still holds.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <functional>
#include <utility>

#include "webview/webview_interfaces.h"

namespace quarvelin::standin::testing {

template <typename Interface, typename... Args>
class TestHandler final : public Interface {
 public:
  using Function = std::function<HRESULT(Args...)>;

  // One reference, owned by the caller.
  static TestHandler* Create(Function function) { return new TestHandler(std::move(function)); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(Interface))) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++count_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const long remaining = --count_;
    if (remaining == 0) delete this;
    return static_cast<ULONG>(remaining);
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    ++invocations_;
    return function_(args...);
  }

  long count() const { return count_; }
  int invocations() const { return invocations_; }

 private:
  explicit TestHandler(Function function) : function_(std::move(function)) {}
  long count_ = 1;
  int invocations_ = 0;
  Function function_;
};

using EnvironmentHandler =
    TestHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>;
using ControllerHandler =
    TestHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>;
using StartingHandler =
    TestHandler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>;
using CompletedHandler = TestHandler<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*,
                                     ICoreWebView2NavigationCompletedEventArgs*>;
using MessageHandler = TestHandler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                                   ICoreWebView2WebMessageReceivedEventArgs*>;
using RequestHandler = TestHandler<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                                   ICoreWebView2WebResourceRequestedEventArgs*>;

}  // namespace quarvelin::standin::testing
