#include "app/run_shell.h"

#include "app/app_icon_image.h"
#include "app/main_window_failure.h"
#include "app/shell_window.h"
#include "app/window_place_store.h"
#include "config/app_constants.h"
#include "host/startup_failure_message.h"
#include "host/webview_bring_up.h"
#include "loader/create_webview_environment.h"
#include "pages/executable_directory.h"
#include "state/gdiplus_api.h"
#include "state/shell_state.h"
#include "webview/com_apartment.h"
#include "webview/handler_object.h"

namespace quarvelin {

namespace {

// The loader calls the handler later, through this thread's message loop. When
// it fails before that (no attempt could start), it never calls the handler,
// so the failure is reported here.
void StartWebViewEnvironmentCreation() {
  const Microsoft::WRL::ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> handler =
      EnvironmentCompletedHandler::Create(&OnEnvironmentCreated);
  if (!handler) {
    ReportStartupFailure(E_OUTOFMEMORY);
    return;
  }
  const HRESULT result = CreateWebViewEnvironment(nullptr, nullptr, nullptr, handler.Get());
  if (FAILED(result)) ReportStartupFailure(result);
}

// The web view objects belong to this thread's apartment, so they go while it
// is still there: a runtime's objects released after CoUninitialize would
// reach into an apartment that no longer exists. The web view goes first, then
// the controller that hosts it, the order the process's static teardown used.
void ReleaseWebViewObjects() {
  WebView.Reset();
  WebViewController.Reset();
}

void RunMessageLoop() {
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) != 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

int RunShell(HINSTANCE instance, int showState) {
  // Entered before anything can reach the web view runtime and left after
  // everything of it is released: its objects live in this apartment.
  const SingleThreadedApartment apartment;

  Gdiplus::GdiplusStartupInput gdiplusInput;  // version 1, no callback, thread and codecs on
  Gdiplus::GdiplusStartup(&GdiplusToken, &gdiplusInput, nullptr);

  HICON appIcon = LoadIconW(instance, MAKEINTRESOURCEW(AppIconResourceId));
  RegisterShellWindowClasses(instance, appIcon);
  if (!CreateShellWindows(instance)) {
    const DWORD error = GetLastError();
    Gdiplus::GdiplusShutdown(GdiplusToken);
    return ReportMainWindowFailure(error);
  }

  AppIconImage = LoadAppIconImage(AppIconPath(ExecutableDirectory()));

  ShowWindowAtStartPlace(ShellWindow, showState);
  UpdateWindow(ShellWindow);

  // A thread COM would not make an apartment of cannot drive the runtime;
  // the player sees why instead of a window that never fills.
  if (apartment.Entered()) {
    // The host starts it again itself when the runtime's browser exits.
    StartEnvironmentCreation = &StartWebViewEnvironmentCreation;
    StartWebViewEnvironmentCreation();
  } else {
    ReportStartupFailure(apartment.Result());
  }

  RunMessageLoop();

  ReleaseWebViewObjects();
  AppIconImage.reset();
  Gdiplus::GdiplusShutdown(GdiplusToken);
  return 0;
}

}  // namespace quarvelin
