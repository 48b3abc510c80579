/*
 * Creates controllers asynchronously. CreateCoreWebView2Controller checks its arguments and
 * journals the call. When the call succeeds, it schedules a delivery on the runtime's pump after
 * the scenario's completion delay. At delivery the scenario plan chooses one of three outcomes: a
 * planned failure, an error for a parent window that no longer exists, or a WebView opened on this
 * environment's engine and wrapped in a Controller. The handler is invoked inside a journal hold,
 * so the event line comes before the lines of calls the handler makes.
 */
#include "standin/environment.h"

#include <cstdint>
#include <cstdio>

#include "standin/controller.h"
#include "standin/journal.h"
#include "standin/runtime.h"
#include "base/format_hresult_hex.h"
#include "standin/web_view.h"

namespace quarvelin::standin {

namespace {

// Formats the handle's bits as 0x plus lowercase hex, e.g. 0x1a2b; 32 bytes hold the prefix and
// the at most 16 digits of a 64-bit value.
std::string WindowText(HWND window) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
  return buffer;
}

}  // namespace

HRESULT Environment::CreateCoreWebView2Controller(HWND parent,
                                                  ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  Runtime& runtime = Runtime::Get();
  HRESULT result = S_OK;
  // The null-handler check comes first, so a call with both a null handler and a bad parent
  // reports E_POINTER.
  if (handler == nullptr) {
    result = E_POINTER;
  } else if (parent == nullptr || !IsWindow(parent)) {
    result = E_INVALIDARG;
  }
  runtime.Journal().Call("ICoreWebView2Environment::CreateCoreWebView2Controller",
                         JsonObjectText().Text("parent", WindowText(parent)).Finish(), result);
  if (FAILED(result)) return result;

  runtime.RememberParent(parent);
  HeldHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> held(handler, "ControllerCompletedHandler",
                                                                              true);
  // The plan and the Controller2 flag are read now and captured by value, so the delivery follows
  // the scenario in force at call time.
  const ControllerPlan plan = runtime.Scenario().Controller;
  const bool controller2Available = runtime.Scenario().Controller2Available;
  InternalRef<Environment> self(this);  // a runtime keeps its environment while it works for it
  runtime.Pump().Schedule(runtime.Scenario().CompletionDelayMs, 0,
                          [self, held, parent, plan, controller2Available] {
                            Runtime& rt = Runtime::Get();
                            InternalRef<Controller> controller;
                            HRESULT code = S_OK;
                            if (plan.FailLater) {
                              code = plan.Hresult;
                            } else if (!IsWindow(parent)) {
                              code = HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
                            } else {
                              InternalRef<WebView> webView = MakeInternal<WebView>(rt.Module(), parent);
                              code = webView->Open(*self->engine_);
                              if (SUCCEEDED(code)) controller = MakeInternal<Controller>(webView, controller2Available);
                            }
                            const double started = MillisecondsSinceLoad();
                            rt.Journal().Hold();
                            const HRESULT invoked = held.Get()->Invoke(code, controller.Get());
                            rt.Journal().Event(started, "ControllerCompleted",
                                               JsonObjectText().Text("error_code", FormatHresult(code)).Finish(),
                                               invoked);
                            rt.Journal().ReleaseHeld();
                          });
  return S_OK;
}

}  // namespace quarvelin::standin
