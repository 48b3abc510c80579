// The loader's own completion handler. It stands between the runtime and the
// caller's handler, and retries a creation that failed asynchronously once,
// with the settings of the original call.
#pragma once

#include <windows.h>
#include <unknwn.h>
#include <wrl/client.h>

#include <cstdint>

#include "loader/loader_settings.h"
#include "webview/com_object.h"
#include "webview/webview_interfaces.h"

namespace quarvelin {

class CompletedHandlerRelay final : public ComObject<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> {
 public:
  // A new relay whose first reference the returned pointer owns; null when
  // memory is exhausted. Keeps its own copy of |settings| (and so a counted
  // reference to the options object) and a reference to |callerHandler|.
  static Microsoft::WRL::ComPtr<CompletedHandlerRelay> Create(
      const LoaderSettings& settings,
      ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* callerHandler) noexcept;

  // Always S_OK; the caller's handler's own result is not passed on.
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Environment* result) override;

  const LoaderSettings& Settings() const { return settings_; }
  std::int32_t RetriesLeft() const { return retriesLeft_; }

 private:
  CompletedHandlerRelay(const LoaderSettings& settings,
                        ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* callerHandler);
  ~CompletedHandlerRelay() override = default;

  void Complete(HRESULT errorCode, ICoreWebView2Environment* environment);
  void Relay(HRESULT errorCode, ICoreWebView2Environment* result);

  LoaderSettings settings_;
  Microsoft::WRL::ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> callerHandler_;
  std::int32_t retriesLeft_ = 1;
};

}  // namespace quarvelin
