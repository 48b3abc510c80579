/*
 * Fills in the runtime's environment-creation entry point: settles the settings once, wraps the
 * caller's handler in one relay, and makes up to two synchronous attempts through it; the relay
 * may retry once more after an asynchronous failure.
 */
#include "loader/create_webview_environment.h"

#include <wrl/client.h>

#include <new>

#include "loader/attempt_environment_creation.h"
#include "loader/completed_handler_relay.h"
#include "loader/loader_settings.h"

namespace quarvelin {

HRESULT CreateWebViewEnvironment(const wchar_t* browserExecutableFolder, const wchar_t* userDataFolder,
                                 IUnknown* environmentOptions,
                                 ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completedHandler) {
  // Checked first, because without a handler no completion could ever be delivered.
  if (completedHandler == nullptr) return E_POINTER;
  try {
    const LoaderSettings settings = ResolveLoaderSettings(browserExecutableFolder, userDataFolder, environmentOptions);
    const Microsoft::WRL::ComPtr<CompletedHandlerRelay> relay = CompletedHandlerRelay::Create(settings, completedHandler);
    // Without a relay there would be nobody to complete the caller's handler.
    if (!relay) return E_OUTOFMEMORY;
    HRESULT result = AttemptEnvironmentCreation(settings, relay.Get());
    // A synchronous failure gets one immediate second attempt with the same settings and relay,
    // and that attempt's result is returned whether it succeeds or not.
    if (FAILED(result)) result = AttemptEnvironmentCreation(settings, relay.Get());
    return result;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace quarvelin
