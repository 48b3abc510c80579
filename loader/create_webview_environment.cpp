#include "loader/create_webview_environment.h"

namespace quarvelin {

// Placeholder until the loader lands.
HRESULT CreateWebViewEnvironment(const wchar_t*, const wchar_t*, IUnknown*,
                                 ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completedHandler) {
  if (completedHandler == nullptr) return E_POINTER;
  return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

}  // namespace quarvelin
