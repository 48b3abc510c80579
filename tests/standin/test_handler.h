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
#include "webview/handler_object.h"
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

// The test handler with the signature of one of the shell's handlers.
template <typename ShellHandler>
struct TestHandlerLike;
template <typename Interface, typename... Args>
struct TestHandlerLike<HandlerObject<Interface, Args...>> {
  using Type = TestHandler<Interface, Args...>;
};

using EnvironmentHandler = TestHandlerLike<EnvironmentCompletedHandler>::Type;
using ControllerHandler = TestHandlerLike<ControllerCompletedHandler>::Type;
using StartingHandler = TestHandlerLike<NavigationStartingHandler>::Type;
using CompletedHandler = TestHandlerLike<NavigationCompletedHandler>::Type;
using MessageHandler = TestHandlerLike<WebMessageReceivedHandler>::Type;
using RequestHandler = TestHandlerLike<WebResourceRequestedHandler>::Type;

}  // namespace quarvelin::standin::testing
