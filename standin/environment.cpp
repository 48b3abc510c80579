#include "standin/environment.h"

#include <cstdint>
#include <cstdio>

#include "standin/controller.h"
#include "standin/journal.h"
#include "standin/runtime.h"
#include "standin/text.h"
#include "standin/web_view.h"

namespace quarvelin::standin {

namespace {

std::string WindowText(HWND window) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
  return buffer;
}

}  // namespace

HRESULT Environment::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(ICoreWebView2Environment))) {
    *object = static_cast<ICoreWebView2Environment*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT Environment::CreateCoreWebView2Controller(HWND parent,
                                                  ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  Runtime& runtime = Runtime::Get();
  HRESULT result = S_OK;
  if (handler == nullptr) {
    result = E_POINTER;
  } else if (parent == nullptr || !IsWindow(parent)) {
    result = E_INVALIDARG;
  }
  runtime.journal().Call("ICoreWebView2Environment::CreateCoreWebView2Controller",
                         JsonObjectText().Text("parent", WindowText(parent)).Finish(), result);
  if (FAILED(result)) return result;

  runtime.RememberParent(parent);
  HeldHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> held(handler, "ControllerCompletedHandler",
                                                                              true);
  const ControllerPlan plan = runtime.scenario().controller;
  const bool controller2_available = runtime.scenario().controller2_available;
  InternalRef<Environment> self(this);  // a runtime keeps its environment while it works for it
  runtime.pump().Schedule(runtime.scenario().completion_delay_ms, 0,
                          [self, held, parent, plan, controller2_available] {
                            Runtime& rt = Runtime::Get();
                            InternalRef<Controller> controller;
                            HRESULT code = S_OK;
                            if (plan.fail_later) {
                              code = plan.hresult;
                            } else if (!IsWindow(parent)) {
                              code = HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
                            } else {
                              InternalRef<WebView> web_view(new WebView(rt.module(), parent));
                              controller = InternalRef<Controller>(new Controller(web_view, controller2_available));
                            }
                            const double started = MillisecondsSinceLoad();
                            rt.journal().Hold();
                            const HRESULT invoked = held.get()->Invoke(code, controller.get());
                            rt.journal().Event(started, "ControllerCompleted",
                                               JsonObjectText().Text("error_code", FormatHresult(code)).Finish(),
                                               invoked);
                            rt.journal().ReleaseHeld();
                          });
  return S_OK;
}

}  // namespace quarvelin::standin
