// One attempt at creating a web view environment: find the runtime's client
// library, load it and call its factory; report a failed attempt.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>
#include <string>

#include "loader/loader_settings.h"
#include "webview/webview_interfaces.h"

namespace quarvelin {

// The factory's second argument: where the runtime came from.
inline constexpr std::int32_t RuntimeKindInstalled = 0;  // found by discovery
inline constexpr std::int32_t RuntimeKindFixed = 1;      // a browser-executable folder
inline constexpr std::int32_t RuntimeKindEdgeView = 2;   // the Edge browser's own installation

inline constexpr char ClientFactoryExport[] = "CreateWebViewEnvironmentWithOptionsInternal";
inline constexpr char ClientUnloadExport[] = "DllCanUnloadNow";

using ClientFactoryFunction = HRESULT(STDAPICALLTYPE*)(
    std::int32_t first, std::int32_t runtimeKind, const wchar_t* userDataFolder, IUnknown* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

struct RuntimeLocation {
  HRESULT Result = E_FAIL;
  std::wstring ClientPath;  // set only when Result is S_OK
  std::int32_t RuntimeKind = RuntimeKindInstalled;
};

// The location step of an attempt: the fixed folder when one is set, otherwise
// discovery; the kind follows the settings either way.
RuntimeLocation LocateRuntime(const LoaderSettings& settings);

// Locates, loads and calls the factory with |relay| as the handler. A failed
// attempt is reported as an event unless the Edge view is in use. Never throws.
HRESULT AttemptEnvironmentCreation(const LoaderSettings& settings,
                                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* relay);

// Loads the client library at |clientPath| and calls its factory with
// (1, runtimeKind, userDataFolder, options, handler). The library is released
// afterwards only if it exports "DllCanUnloadNow"; otherwise it stays loaded
// for the life of the process.
HRESULT LoadClientAndCreate(const std::wstring& clientPath, std::int32_t runtimeKind, const wchar_t* userDataFolder,
                            IUnknown* options, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace quarvelin
