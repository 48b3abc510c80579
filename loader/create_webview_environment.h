// The program's own implementation of the runtime's environment-creation
// function: settles the loader settings, finds a runtime, loads its client
// library and calls its factory, retrying once. The completion handler is
// called later through the message loop of the calling thread.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "webview/webview_interfaces.h"

namespace quarvelin {

HRESULT CreateWebViewEnvironment(const wchar_t* browserExecutableFolder, const wchar_t* userDataFolder,
                                 IUnknown* environmentOptions,
                                 ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completedHandler);

}  // namespace quarvelin
