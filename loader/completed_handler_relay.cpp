#include "loader/completed_handler_relay.h"

#include <new>

#include "loader/attempt_environment_creation.h"

namespace quarvelin {

Microsoft::WRL::ComPtr<CompletedHandlerRelay> CompletedHandlerRelay::Create(
    const LoaderSettings& settings,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* callerHandler) noexcept {
  Microsoft::WRL::ComPtr<CompletedHandlerRelay> relay;
  try {
    // Adopts the count of 1 the object starts with. (ComPtr::Attach would do,
    // but one toolchain's Attach adds a reference of its own.)
    *relay.GetAddressOf() = new CompletedHandlerRelay(settings, callerHandler);
  } catch (const std::bad_alloc&) {
  }
  return relay;
}

CompletedHandlerRelay::CompletedHandlerRelay(const LoaderSettings& settings,
                                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* callerHandler)
    : settings_(settings), callerHandler_(callerHandler) {}

void CompletedHandlerRelay::Complete(HRESULT errorCode, ICoreWebView2Environment* environment) {
  if (callerHandler_) callerHandler_->Invoke(errorCode, environment);
}

void CompletedHandlerRelay::Relay(HRESULT errorCode, ICoreWebView2Environment* result) {
  if (FAILED(errorCode) && retriesLeft_ > 0) {
    --retriesLeft_;
    // A success here means the new attempt's completion comes back through
    // this same relay later.
    const HRESULT retry = AttemptEnvironmentCreation(settings_, this);
    if (FAILED(retry)) Complete(retry, nullptr);
    return;
  }
  // A runtime that reports failure while still handing over an object has
  // failed: the caller must not see success for it.
  if (FAILED(errorCode) || result == nullptr) {
    Complete(errorCode, nullptr);
    return;
  }
  Microsoft::WRL::ComPtr<ICoreWebView2Environment> environment;
  const HRESULT offered = result->QueryInterface(__uuidof(ICoreWebView2Environment),
                                                 reinterpret_cast<void**>(environment.GetAddressOf()));
  if (FAILED(offered)) environment.Reset();
  Complete(offered, environment.Get());
}

HRESULT STDMETHODCALLTYPE CompletedHandlerRelay::Invoke(HRESULT errorCode, ICoreWebView2Environment* result) {
  // The runtime may drop its reference as soon as the retry hands the relay on.
  const Microsoft::WRL::ComPtr<CompletedHandlerRelay> keepAlive(this);
  try {
    Relay(errorCode, result);
  } catch (...) {
    // Nothing may cross back into the runtime; the loader itself raises
    // nothing, so only an exhausted allocation could get here.
  }
  return S_OK;
}

}  // namespace quarvelin
