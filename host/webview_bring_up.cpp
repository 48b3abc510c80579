#include "host/webview_bring_up.h"

#include <wrl/client.h>

#include <string>

#include "config/app_constants.h"
#include "host/navigation_handlers.h"
#include "host/request_signer.h"
#include "host/resize_to_client_area.h"
#include "host/startup_failure_message.h"
#include "pages/page_builders.h"
#include "state/shell_state.h"
#include "webview/handler_object.h"

using Microsoft::WRL::ComPtr;

namespace quarvelin {

namespace {

// The failure to report when a completion carries no object: its own code
// when it has one, else "no object".
HRESULT CreationFailure(HRESULT errorCode) { return FAILED(errorCode) ? errorCode : E_POINTER; }

}  // namespace

HRESULT OnEnvironmentCreated(HRESULT errorCode, ICoreWebView2Environment* environment) {
  if (FAILED(errorCode) || environment == nullptr) {
    ReportStartupFailure(CreationFailure(errorCode));
    return S_OK;
  }
  auto* handler = ControllerCompletedHandler::Create(&OnControllerCreated);
  if (handler == nullptr) {
    ReportStartupFailure(E_OUTOFMEMORY);
    return S_OK;
  }
  const HRESULT result = environment->CreateCoreWebView2Controller(ShellWindow, handler);
  handler->Release();
  // A refused call never completes; say so instead of waiting forever.
  if (FAILED(result)) ReportStartupFailure(result);
  return S_OK;
}

HRESULT OnControllerCreated(HRESULT errorCode, ICoreWebView2Controller* controller) {
  if (FAILED(errorCode) || controller == nullptr) {
    ReportStartupFailure(CreationFailure(errorCode));
    return S_OK;
  }
  WebViewController = controller;
  WebView.Reset();
  controller->get_CoreWebView2(WebView.ReleaseAndGetAddressOf());
  if (!WebView) {
    // Without the web view there is nothing to show; keep nothing half-made.
    WebViewController.Reset();
    ReportStartupFailure(E_NOINTERFACE);
    return S_OK;
  }

  ComPtr<ICoreWebView2Controller2> controller2;
  if (SUCCEEDED(controller->QueryInterface(IID_PPV_ARGS(controller2.GetAddressOf()))) && controller2) {
    controller2->put_DefaultBackgroundColor(
        COREWEBVIEW2_COLOR{BackgroundColour.Alpha, BackgroundColour.Red, BackgroundColour.Green, BackgroundColour.Blue});
  }
  SetUpWebView();
  return S_OK;
}

void SetUpWebView() {
  ComPtr<ICoreWebView2Settings> settings;
  WebView->get_Settings(settings.GetAddressOf());
  ComPtr<ICoreWebView2Settings3> settings3;
  if (settings) {
    settings->put_AreDevToolsEnabled(FALSE);
    settings->put_AreDefaultContextMenusEnabled(FALSE);
    if (SUCCEEDED(settings->QueryInterface(IID_PPV_ARGS(settings3.GetAddressOf()))) && settings3) {
      settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
    }
  }

  const std::wstring filter(HomeUrlFilter);
  WebView->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);

  // Each handler goes to the runtime, which keeps its own reference; ours is
  // dropped right after the hand-over. The tokens are not kept: no handler is
  // ever removed.
  EventRegistrationToken token{};
  if (auto* handler = WebResourceRequestedHandler::Create(&OnWebResourceRequested)) {
    WebView->add_WebResourceRequested(handler, &token);
    handler->Release();
  }
  if (auto* handler = NavigationStartingHandler::Create(&OnNavigationStarting)) {
    WebView->add_NavigationStarting(handler, &token);
    handler->Release();
  }
  if (auto* handler = NavigationCompletedHandler::Create(&OnNavigationCompleted)) {
    WebView->add_NavigationCompleted(handler, &token);
    handler->Release();
  }
  if (auto* handler = WebMessageReceivedHandler::Create(&OnWebMessageReceived)) {
    WebView->add_WebMessageReceived(handler, &token);
    handler->Release();
  }

  ResizeToClientArea();

  // Without the start-up page the window would stay blank for good.
  if (const HRESULT result = ShowLoaderPage(); FAILED(result)) ReportStartupFailure(result);
}

}  // namespace quarvelin
