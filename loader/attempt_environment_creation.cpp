/*
 * Finds the web view runtime's client library, loads it and calls its factory export to begin
 * environment creation, with the relay as the completion handler. LocateRuntime takes the runtime
 * kind and client path from the settings: a non-empty browser folder means a fixed runtime,
 * otherwise an installed one is searched for, and UseEdgeView changes only the kind.
 * AttemptEnvironmentCreation turns std::bad_alloc into E_OUTOFMEMORY. Failures go to
 * ReportCreationError unless UseEdgeView is set.
 */
#include "loader/attempt_environment_creation.h"

#include <new>

#include "base/format_hresult_hex.h"
#include "loader/debug_output.h"
#include "loader/loader_telemetry.h"
#include "loader/runtime_discovery.h"

namespace quarvelin {

namespace {

// The last error as a failure. A system call that failed without setting an
// error must still not read as success.
HRESULT LastErrorAsFailure() {
  const HRESULT hr = HResultFromWin32(GetLastError());
  return FAILED(hr) ? hr : E_FAIL;
}

// The reference this load took on a client library. Released only on request:
// a library that cannot say whether it may be unloaded stays for the process.
class LoadedClientLibrary {
 public:
  explicit LoadedClientLibrary(HMODULE module) : module_(module) {}
  ~LoadedClientLibrary() = default;  // deliberately keeps the module
  LoadedClientLibrary(const LoadedClientLibrary&) = delete;
  LoadedClientLibrary& operator=(const LoadedClientLibrary&) = delete;

  HMODULE Get() const { return module_; }
  void ReleaseIfUnloadable() {
    if (module_ != nullptr && GetProcAddress(module_, ClientUnloadExport) != nullptr) {
      FreeLibrary(module_);
      module_ = nullptr;
    }
  }

 private:
  HMODULE module_;
};

HRESULT LocateLoadAndCreate(const LoaderSettings& settings,
                            ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* relay) {
  const RuntimeLocation location = LocateRuntime(settings);
  HRESULT result = location.Result;
  // Only exactly S_OK counts as found; a success code such as S_FALSE skips loading and is
  // returned as the result.
  if (location.Result == S_OK) {
    result = LoadClientAndCreate(location.ClientPath, location.RuntimeKind,
                                 settings.UserDataFolder ? settings.UserDataFolder->c_str() : nullptr,
                                 settings.EnvironmentOptions.Get(), relay);
    if (SUCCEEDED(result)) return result;
  }
  if (!settings.UseEdgeView) {
    // The flags say whether the runtime was located and whether it was the installed kind.
    ReportCreationError(result, location.Result == S_OK, location.RuntimeKind == RuntimeKindInstalled);
  }
  return result;
}

}  // namespace

RuntimeLocation LocateRuntime(const LoaderSettings& settings) {
  RuntimeLocation location;
  const bool fixedFolder = settings.BrowserExecutableFolder && !settings.BrowserExecutableFolder->empty();
  if (settings.UseEdgeView) {
    location.RuntimeKind = RuntimeKindEdgeView;
  } else {
    location.RuntimeKind = fixedFolder ? RuntimeKindFixed : RuntimeKindInstalled;
  }
  // The fixed folder decides where to look even when UseEdgeView has set the kind.
  location.Result = fixedFolder ? ResolveFixedRuntime(*settings.BrowserExecutableFolder, location.ClientPath)
                                : FindInstalledRuntime(settings, location.ClientPath);
  // Any result other than S_OK clears the path, so a partly resolved path is never used.
  if (location.Result != S_OK) location.ClientPath.clear();
  return location;
}

HRESULT AttemptEnvironmentCreation(const LoaderSettings& settings,
                                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* relay) {
  try {
    return LocateLoadAndCreate(settings, relay);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT LoadClientAndCreate(const std::wstring& clientPath, std::int32_t runtimeKind, const wchar_t* userDataFolder,
                            IUnknown* options, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  LoadedClientLibrary library(LoadLibraryW(clientPath.c_str()));
  if (library.Get() == nullptr) {
    const HRESULT result = LastErrorAsFailure();
    DebugOutputW(L"WebView2: CoreWebView2Environment failed when trying to LoadLibrary: hr=0x");
    DebugOutputW(FormatHresultHex(result).c_str());
    DebugOutputW(L" path=");
    DebugOutputW(clientPath.c_str());
    DebugOutputW(L"\n");
    return result;
  }

  HRESULT result;
  const auto factory = reinterpret_cast<ClientFactoryFunction>(
      reinterpret_cast<void*>(GetProcAddress(library.Get(), ClientFactoryExport)));
  if (factory != nullptr) {
    // The factory's result is returned as it is.
    result = factory(1, runtimeKind, userDataFolder, options, handler);
  } else {
    result = LastErrorAsFailure();
    DebugOutputW(L"WebView2: CoreWebView2Environment failed when trying to call into EmbeddedBrowserWebView.dll. hr=0x");
    DebugOutputW(FormatHresultHex(result).c_str());
    DebugOutputW(L"\n");
  }
  // Runs after the factory returns, whether or not the call succeeded; the library is released
  // only if it exports the unload function.
  library.ReleaseIfUnloadable();
  return result;
}

}  // namespace quarvelin
