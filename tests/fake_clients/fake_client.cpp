// A stand-in for the web view runtime's client library. One source, built as
// several variants (see CMakeLists.txt), each laid out as a runtime folder:
//   FAKE_CLIENT_FACTORY            export the factory
//   FAKE_CLIENT_FACTORY_RESULT     what the factory returns (a failure: no completion)
//   FAKE_CLIENT_FAILING_COMPLETIONS how many completions, counted from the
//                                   first call, report a failing error code
//   FAKE_CLIENT_OFFERS_ENVIRONMENT the completion's object offers the environment
//   FAKE_CLIENT_CAN_UNLOAD         export "DllCanUnloadNow"
//   FAKE_CLIENT_FAULTS_IN_FACTORY  the factory writes where nothing is mapped,
//                                   as a broken runtime would (crash reports)
//
// Like the real runtime it completes later, through the message loop of the
// thread that called the factory (a thread timer), and keeps itself loaded
// while a completion is pending.
#include <windows.h>
#include <unknwn.h>
#include <wrl/client.h>

#include <cstdint>
#include <cwchar>
#include <vector>

#include "tests/fake_clients/fake_client_record.h"
#include "webview/com_object.h"
#include "webview/webview_interfaces.h"

#ifndef FAKE_CLIENT_FACTORY_RESULT
#define FAKE_CLIENT_FACTORY_RESULT S_OK
#endif
#ifndef FAKE_CLIENT_FAILING_COMPLETIONS
#define FAKE_CLIENT_FAILING_COMPLETIONS 0
#endif
#ifndef FAKE_CLIENT_OFFERS_ENVIRONMENT
#define FAKE_CLIENT_OFFERS_ENVIRONMENT 1
#endif

#if defined(FAKE_CLIENT_FACTORY)
namespace quarvelin::fake_client {

namespace {

using Microsoft::WRL::ComPtr;
using CompletedHandler = ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;

constexpr UINT CompletionDelayMs = 10;

class FakeEnvironment final : public ComObject<ICoreWebView2Environment> {
 public:
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler*) override {
    return E_NOTIMPL;
  }
};

// Offers nothing but IUnknown.
class FakeOtherObject final : public ComObject<IUnknown> {};

struct PendingCompletion {
  UINT_PTR Timer = 0;
  ComPtr<CompletedHandler> Handler;
  HRESULT ErrorCode = S_OK;
};

// The library's own state; it lives as long as the library stays loaded.
std::vector<FactoryCall> Calls;
std::vector<PendingCompletion> Pending;
std::int32_t UnloadQueries = 0;

void KeepLibraryLoaded() {
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCWSTR>(&KeepLibraryLoaded), &self);
}

void CALLBACK CompleteOnTimer(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  for (auto it = Pending.begin(); it != Pending.end(); ++it) {
    if (it->Timer != timer) continue;
    PendingCompletion completion = std::move(*it);
    Pending.erase(it);
    ComPtr<IUnknown> result;
    if (SUCCEEDED(completion.ErrorCode)) {
      if (FAKE_CLIENT_OFFERS_ENVIRONMENT) {
        *result.GetAddressOf() = static_cast<ICoreWebView2Environment*>(new FakeEnvironment);
      } else {
        *result.GetAddressOf() = new FakeOtherObject;
      }
    }
    // The runtime hands over its object typed as the environment, whatever it is.
    completion.Handler->Invoke(completion.ErrorCode, reinterpret_cast<ICoreWebView2Environment*>(result.Get()));
    return;
  }
}

FactoryCall RecordCall(std::int32_t first, std::int32_t runtimeKind, const wchar_t* userDataFolder,
                       IUnknown* environmentOptions, CompletedHandler* handler) {
  FactoryCall call;
  call.First = first;
  call.RuntimeKind = runtimeKind;
  call.UserDataFolderGiven = userDataFolder != nullptr;
  if (userDataFolder != nullptr) wcsncpy_s(call.UserDataFolder, userDataFolder, _TRUNCATE);
  call.EnvironmentOptions = environmentOptions;
  call.Handler = handler;
  if (handler != nullptr) {
    ComPtr<CompletedHandler> asHandler;
    call.HandlerIsCompletedHandler =
        SUCCEEDED(handler->QueryInterface(__uuidof(CompletedHandler), reinterpret_cast<void**>(asHandler.GetAddressOf())));
  }
  return call;
}

}  // namespace

}  // namespace quarvelin::fake_client

using namespace quarvelin::fake_client;

#if defined(FAKE_CLIENT_FAULTS_IN_FACTORY)
// Named and never inlined, so the crash report's symbolized line names it.
extern "C" __declspec(noinline) void FakeClientFaultInsideFactory() {
  // Reserved, never committed: a store there faults on every system (Wine
  // keeps the lowest pages mapped, so a null pointer would not do).
  int* volatile nowhere = static_cast<int*>(VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS));
  *nowhere = 0x51;
}
#endif
#endif

extern "C" {

#if defined(FAKE_CLIENT_FACTORY)
__declspec(dllexport) HRESULT STDAPICALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    std::int32_t first, std::int32_t runtimeKind, const wchar_t* userDataFolder, IUnknown* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  Calls.push_back(RecordCall(first, runtimeKind, userDataFolder, environmentOptions, handler));
#if defined(FAKE_CLIENT_FAULTS_IN_FACTORY)
  FakeClientFaultInsideFactory();
#endif
  const HRESULT started = FAKE_CLIENT_FACTORY_RESULT;
  if (FAILED(started)) return started;
  if (handler == nullptr) return E_POINTER;

  const auto callNumber = static_cast<std::int32_t>(Calls.size());
  PendingCompletion completion;
  completion.Handler = handler;
  completion.ErrorCode = callNumber <= FAKE_CLIENT_FAILING_COMPLETIONS ? FailedCompletionCode(callNumber) : S_OK;
  completion.Timer = SetTimer(nullptr, 0, CompletionDelayMs, &CompleteOnTimer);
  if (completion.Timer == 0) return HRESULT_FROM_WIN32(GetLastError());
  KeepLibraryLoaded();
  Pending.push_back(std::move(completion));
  return started;
}

__declspec(dllexport) std::int32_t WINAPI FakeClientCallCount() { return static_cast<std::int32_t>(Calls.size()); }

__declspec(dllexport) BOOL WINAPI FakeClientCallAt(std::int32_t index, FactoryCall* call) {
  if (call == nullptr || index < 0 || static_cast<std::size_t>(index) >= Calls.size()) return FALSE;
  *call = Calls[static_cast<std::size_t>(index)];
  return TRUE;
}

__declspec(dllexport) void WINAPI FakeClientReset() {
  for (const PendingCompletion& completion : Pending) KillTimer(nullptr, completion.Timer);
  Pending.clear();
  Calls.clear();
  UnloadQueries = 0;
}
#endif

#if defined(FAKE_CLIENT_CAN_UNLOAD)
// Only looked up by the loader, never called; its presence lets the loader
// release the library.
__declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() {
#if defined(FAKE_CLIENT_FACTORY)
  ++UnloadQueries;
  return Pending.empty() ? S_OK : S_FALSE;
#else
  return S_OK;
#endif
}

#if defined(FAKE_CLIENT_FACTORY)
__declspec(dllexport) std::int32_t WINAPI FakeClientUnloadQueryCount() { return UnloadQueries; }
#endif
#endif

}  // extern "C"
