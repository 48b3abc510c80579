// The client library's exports: the environment factory the loader calls,
// DllCanUnloadNow, and two hooks for tests that run several scenarios in one
// process. DllMain writes the reference ledger when the process ends.
#include <windows.h>
#include <objbase.h>

#include <cstdint>
#include <memory>
#include <utility>

#include "standin/apartment_check.h"
#include "standin/environment.h"
#include "standin/journal.h"
#include "standin/runtime.h"
#include "base/format_hresult_hex.h"
#include "webview/webview_interfaces.h"

using quarvelin::standin::Environment;
using quarvelin::FormatHresult;
using quarvelin::standin::HeldHandler;
using quarvelin::standin::InternalRef;
using quarvelin::standin::MakeInternal;
using quarvelin::standin::JsonObjectText;
using quarvelin::standin::MillisecondsSinceLoad;
using quarvelin::standin::Runtime;

extern "C" HRESULT STDAPICALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    UINT32 first, INT32 runtimeKind, LPCWSTR userDataFolder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  Runtime& runtime = Runtime::Get();
  runtime.EnsureStarted();
  const int call = runtime.NextFactoryCall();
  const quarvelin::standin::EnvironmentPlan plan = runtime.Scenario().Environment;
  const bool failsNow = plan.Fail == quarvelin::standin::CreationFailure::Immediate && call <= plan.Attempts;
  const bool failsLater = plan.Fail == quarvelin::standin::CreationFailure::Later && call <= plan.Attempts;

  // Refused here, as the call's own result: on a thread that is not a
  // single-threaded apartment no completion could ever be delivered (there
  // is no message loop to deliver it through), so the caller must hear it now.
  const quarvelin::standin::ApartmentCheck apartment = quarvelin::standin::CheckCallingApartment();
  HRESULT result = S_OK;
  if (handler == nullptr) {
    result = E_POINTER;
  } else if (FAILED(apartment.Result)) {
    result = apartment.Result;
  } else if (failsNow) {
    result = plan.Hresult;
  }
  runtime.Journal().Call("Factory",
                         JsonObjectText()
                             .Integer("first", first)
                             .Integer("runtimeKind", runtimeKind)
                             .NullableText("userDataFolder", userDataFolder)
                             .Bool("options_null", options == nullptr)
                             .Integer("call", call)
                             .Text("apartment", apartment.Apartment)
                             .Finish(),
                         result);
  if (FAILED(result)) return result;

  HeldHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> held(handler, "EnvironmentCompletedHandler",
                                                                               true);
  const HRESULT laterCode = failsLater ? plan.Hresult : S_OK;
  runtime.Pump().Schedule(runtime.Scenario().CompletionDelayMs, 0, [held, laterCode] {
    Runtime& rt = Runtime::Get();
    InternalRef<Environment> environment;
    HRESULT code = laterCode;
    if (SUCCEEDED(code)) {
      // The engine's browser starts with the environment, as a runtime's
      // browser process does; if it cannot, the environment fails with why.
      std::shared_ptr<quarvelin::standin::BrowserEngine> engine = quarvelin::standin::MakeBrowserEngine();
      code = engine->Start();
      if (SUCCEEDED(code)) environment = MakeInternal<Environment>(std::move(engine));
    }
    const double started = MillisecondsSinceLoad();
    rt.Journal().Hold();
    const HRESULT invoked = held.Get()->Invoke(code, environment.Get());
    rt.Journal().Event(started, "EnvironmentCompleted",
                       JsonObjectText().Text("error_code", FormatHresult(code)).Finish(), invoked);
    rt.Journal().ReleaseHeld();
  });
  return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  Runtime& runtime = Runtime::Get();
  const bool busy = runtime.Ledger().LiveObjects() > 0 || runtime.Ledger().HeldHandlerReferences() > 0 ||
                    runtime.Pump().Pending() > 0;
  return busy ? S_FALSE : S_OK;
}

// Test hook: forget pending deliveries and scenario progress, and read the
// journal and scenario variables again.
extern "C" void STDAPICALLTYPE StandInReset() { Runtime::Get().Reset(); }

// Test hook: write a "ledger" line now.
extern "C" void STDAPICALLTYPE StandInWriteLedger() { Runtime::Get().WriteLedger("requested"); }

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      quarvelin::standin::MarkLoadTime();
      Runtime::Get().SetModule(module);
      DisableThreadLibraryCalls(module);
      break;
    case DLL_PROCESS_DETACH:
      // reserved is set when the whole process is ending, null for FreeLibrary
      // (which cannot happen once the factory has pinned the module).
      Runtime::Get().Journal().ReleaseHeld();
      Runtime::Get().WriteLedger(reserved != nullptr ? "process_end" : "unload");
      break;
    default:
      break;
  }
  return TRUE;
}
