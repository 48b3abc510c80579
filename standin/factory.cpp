// The client library's exports: the environment factory the loader calls,
// DllCanUnloadNow, and two hooks for tests that run several scenarios in one
// process. DllMain writes the reference ledger when the process ends.
#include <windows.h>
#include <objbase.h>

#include <cstdint>

#include "standin/apartment_check.h"
#include "standin/environment.h"
#include "standin/journal.h"
#include "standin/runtime.h"
#include "standin/text.h"
#include "webview/webview_interfaces.h"

using quarvelin::standin::Environment;
using quarvelin::standin::FormatHresult;
using quarvelin::standin::HeldHandler;
using quarvelin::standin::InternalRef;
using quarvelin::standin::JsonObjectText;
using quarvelin::standin::MillisecondsSinceLoad;
using quarvelin::standin::Runtime;

extern "C" HRESULT STDAPICALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    UINT32 first, INT32 runtimeKind, LPCWSTR userDataFolder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  Runtime& runtime = Runtime::Get();
  runtime.EnsureStarted();
  const int call = runtime.NextFactoryCall();
  const quarvelin::standin::EnvironmentPlan plan = runtime.scenario().environment;
  const bool fails_now = plan.fail == quarvelin::standin::CreationFailure::Immediate && call <= plan.attempts;
  const bool fails_later = plan.fail == quarvelin::standin::CreationFailure::Later && call <= plan.attempts;

  // Refused here, as the call's own result: on a thread that is not a
  // single-threaded apartment no completion could ever be delivered (there
  // is no message loop to deliver it through), so the caller must hear it now.
  const quarvelin::standin::ApartmentCheck apartment = quarvelin::standin::CheckCallingApartment();
  HRESULT result = S_OK;
  if (handler == nullptr) {
    result = E_POINTER;
  } else if (FAILED(apartment.Result)) {
    result = apartment.Result;
  } else if (fails_now) {
    result = plan.hresult;
  }
  runtime.journal().Call("Factory",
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
  const HRESULT later_code = fails_later ? plan.hresult : S_OK;
  runtime.pump().Schedule(runtime.scenario().completion_delay_ms, 0, [held, later_code] {
    Runtime& rt = Runtime::Get();
    InternalRef<Environment> environment;
    if (SUCCEEDED(later_code)) environment = InternalRef<Environment>(new Environment());
    const double started = MillisecondsSinceLoad();
    rt.journal().Hold();
    const HRESULT invoked = held.get()->Invoke(later_code, environment.get());
    rt.journal().Event(started, "EnvironmentCompleted",
                       JsonObjectText().Text("error_code", FormatHresult(later_code)).Finish(), invoked);
    rt.journal().ReleaseHeld();
  });
  return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  Runtime& runtime = Runtime::Get();
  const bool busy = runtime.ledger().LiveObjects() > 0 || runtime.ledger().HeldHandlerReferences() > 0 ||
                    runtime.pump().pending() > 0;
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
      Runtime::Get().journal().ReleaseHeld();
      Runtime::Get().WriteLedger(reserved != nullptr ? "process_end" : "unload");
      break;
    default:
      break;
  }
  return TRUE;
}
