#include "host/webview_bring_up.h"

#include <wrl/client.h>

#include <string>

#include "config/app_constants.h"
#include "host/navigation_handlers.h"
#include "host/request_signer.h"
#include "host/resize_to_client_area.h"
#include "host/startup_failure_message.h"
#include "host/window_requests.h"
#include "base/debug_line.h"
#include "base/format_hresult_hex.h"
#include "pages/page_builders.h"
#include "state/shell_state.h"
#include "webview/handler_object.h"

using Microsoft::WRL::ComPtr;

namespace quarvelin {

namespace {

// The failure to report when a completion carries no object: its own code
// when it has one, else "no object".
HRESULT CreationFailure(HRESULT errorCode) { return FAILED(errorCode) ? errorCode : E_POINTER; }

// Hands a new handler for the function to the kept web view through one of its
// add_ methods. The runtime keeps its own reference; ours goes when the
// hand-over returns. The token is not kept: no handler is ever removed.
template <typename Handler, typename Interface>
HRESULT AddHandler(HRESULT (STDMETHODCALLTYPE ICoreWebView2::*add)(Interface*, EventRegistrationToken*),
                   typename Handler::Function function) {
  const ComPtr<Interface> handler = Handler::Create(function);
  if (!handler) return E_OUTOFMEMORY;
  EventRegistrationToken token{};
  return (WebView.Get()->*add)(handler.Get(), &token);
}

}  // namespace

HRESULT OnEnvironmentCreated(HRESULT errorCode, ICoreWebView2Environment* environment) {
  if (FAILED(errorCode) || environment == nullptr) {
    ReportStartupFailure(CreationFailure(errorCode));
    return S_OK;
  }
  const ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> handler =
      ControllerCompletedHandler::Create(&OnControllerCreated);
  if (!handler) {
    ReportStartupFailure(E_OUTOFMEMORY);
    return S_OK;
  }
  const HRESULT result = environment->CreateCoreWebView2Controller(ShellWindow, handler.Get());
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
  if (const HRESULT setUp = SetUpWebView(); FAILED(setUp)) {
    // A web view that can neither start the game nor sign its requests is of
    // no use to the player: let it go, so it covers nothing, and say why.
    WebView.Reset();
    WebViewController.Reset();
    ReportStartupFailure(setUp);
  }
  return S_OK;
}

HRESULT SetUpWebView() {
  // The settings only take browser conveniences away from the player; if the
  // runtime refuses one, the game still runs.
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

  // The rest cannot fail without leaving the player stuck: with no filter or
  // request handler every request goes out unsigned and the game's server
  // refuses the game; with no navigation handler the overlay never leaves;
  // with no page-message handler the start-up page can never start the game;
  // with no start-up page there is nothing at all.
  const std::wstring filter(HomeUrlFilter);
  HRESULT result = WebView->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  if (SUCCEEDED(result)) {
    result = AddHandler<WebResourceRequestedHandler>(&ICoreWebView2::add_WebResourceRequested, &OnWebResourceRequested);
  }
  if (SUCCEEDED(result)) {
    result = AddHandler<NavigationStartingHandler>(&ICoreWebView2::add_NavigationStarting, &OnNavigationStarting);
  }
  if (SUCCEEDED(result)) {
    result = AddHandler<NavigationCompletedHandler>(&ICoreWebView2::add_NavigationCompleted, &OnNavigationCompleted);
  }
  if (SUCCEEDED(result)) {
    result = AddHandler<WebMessageReceivedHandler>(&ICoreWebView2::add_WebMessageReceived, &OnWebMessageReceived);
  }
  if (FAILED(result)) return result;

  // Without it a dead renderer or browser would leave the player a dead page;
  // the game still runs without it, so it is only said.
  if (const HRESULT failed = AddHandler<ProcessFailedHandler>(&ICoreWebView2::add_ProcessFailed, &OnProcessFailed);
      FAILED(failed)) {
    WriteDebugLine(L"Quarvelin: the web view does not report failed processes (" + HresultText(failed) + L")");
  }

  SubscribeToWindowRequests();

  ResizeToClientArea();

  if (GoHomeOnceSetUp) {
    GoHomeOnceSetUp = false;
    ShowOverlayAndGoHome();
    return S_OK;
  }
  return ShowLoaderPage();
}

void RestartWebView() {
  PendingHomeNavigations = 0;
  IsHomeNavigation = false;
  OwnPageState = OwnPage::None;
  WebView.Reset();
  WebViewController.Reset();
  // With no web view this only brings the overlay up: it covers the dead
  // page until the new web view has the game.
  ShowOverlayAndGoHome();
  if (StartEnvironmentCreation == nullptr) {
    ReportStartupFailure(E_UNEXPECTED);
    return;
  }
  GoHomeOnceSetUp = true;
  StartEnvironmentCreation();
}

}  // namespace quarvelin
