// Handler objects for tests: like the shell's, but wrapping a std::function so
// a test can capture what it needs, and counting their calls. The count of
// references (ComObject's) shows what the runtime still holds.
#pragma once

#include <windows.h>
#include <unknwn.h>
#include <wrl/client.h>

#include <functional>
#include <utility>

#include "webview/com_object.h"
#include "webview/webview_interfaces.h"

namespace quarvelin::standin::testing {

template <typename Interface, typename... Args>
class TestHandler final : public ComObject<Interface> {
 public:
  using Function = std::function<HRESULT(Args...)>;

  explicit TestHandler(Function function) : function_(std::move(function)) {}

  // A new handler whose one reference the returned pointer owns.
  static Microsoft::WRL::ComPtr<TestHandler> Create(Function function) {
    return MakeComObject<TestHandler>(std::move(function));
  }

  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    ++invocations_;
    return function_(args...);
  }

  int Invocations() const { return invocations_; }

 private:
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
