// HandlerObject: the one way this program hands a callback to the web view
// runtime. A small reference-counted COM object that implements IUnknown and
// exactly one handler interface, and forwards Invoke to a plain function (a
// closure without captured state; all state the shell needs is process-wide).
//
// Contract:
//  - the count starts at 1 and is updated atomically; the Release that brings
//    it to 0 destroys the object;
//  - QueryInterface answers IUnknown and the handler interface only; anything
//    else gives E_NOINTERFACE and a null result;
//  - no exception ever leaves Invoke: a C++ exception must not cross the COM
//    boundary into the runtime, so one that reaches it is reported on the
//    debugger output and turned into an HRESULT.
#pragma once

#include <windows.h>
#include <unknwn.h>
#include <wrl/client.h>

#include <exception>
#include <new>
#include <string>

#include "webview/com_object.h"
#include "webview/webview_interfaces.h"

namespace quarvelin {

// Writes "Quarvelin: handler <what> let an exception escape[: <reason>]\n" to
// the debugger output. Call only from inside a catch block.
inline void ReportEscapedException(const char* what) noexcept {
  try {
    std::string line = "Quarvelin: handler ";
    line += what;
    line += " let an exception escape";
    try {
      throw;
    } catch (const std::exception& error) {
      line += ": ";
      line += error.what();
    } catch (...) {
    }
    line += "\n";
    OutputDebugStringA(line.c_str());
  } catch (...) {
    OutputDebugStringA("Quarvelin: a handler let an exception escape\n");
  }
}

template <typename Interface, typename... Args>
class HandlerObject final : public ComObject<Interface> {
 public:
  using Function = HRESULT (*)(Args...);

  // A new handler whose one reference the returned pointer owns; null when
  // memory is exhausted.
  static Microsoft::WRL::ComPtr<Interface> Create(Function function) noexcept {
    return MakeComObject<HandlerObject>(function);
  }

  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    try {
      return function_(args...);
    } catch (const std::bad_alloc&) {
      ReportEscapedException("Invoke");
      return E_OUTOFMEMORY;
    } catch (...) {
      ReportEscapedException("Invoke");
      return E_UNEXPECTED;
    }
  }

 private:
  template <typename T, typename... MakeArgs>
  friend Microsoft::WRL::ComPtr<T> MakeComObject(MakeArgs&&... args);
  explicit HandlerObject(Function function) noexcept : function_(function) {}
  ~HandlerObject() override = default;

  Function function_;
};

using EnvironmentCompletedHandler =
    HandlerObject<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>;
using ControllerCompletedHandler =
    HandlerObject<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>;
using WebResourceRequestedHandler =
    HandlerObject<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                  ICoreWebView2WebResourceRequestedEventArgs*>;
using NavigationStartingHandler =
    HandlerObject<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>;
using NavigationCompletedHandler = HandlerObject<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*,
                                                 ICoreWebView2NavigationCompletedEventArgs*>;
using ProcessFailedHandler =
    HandlerObject<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>;
using WebMessageReceivedHandler =
    HandlerObject<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>;

}  // namespace quarvelin
