// Quarvelin.exe: the process entry and its spine. Everything after start-up
// runs on this thread from the message loop: window messages and every web
// view callback alike.
#include <windows.h>

#include "app/app_icon_image.h"
#include "app/shell_window.h"
#include "app/show_state.h"
#include "config/app_constants.h"
#include "host/startup_failure_message.h"
#include "host/webview_bring_up.h"
#include "loader/create_webview_environment.h"
#include "pages/executable_directory.h"
#include "state/gdiplus_api.h"
#include "state/shell_state.h"
#include "webview/handler_object.h"

namespace quarvelin {

namespace {

int StartupShowState() {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  GetStartupInfoW(&startup);
  return ShowStateFromStartupInfo(startup);
}

// The loader calls the handler later, through this thread's message loop. When
// it fails before that (no attempt could start), it never calls the handler,
// so the failure is reported here.
void StartWebViewEnvironmentCreation() {
  ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler =
      EnvironmentCompletedHandler::Create(&OnEnvironmentCreated);
  if (handler == nullptr) {
    ReportStartupFailure(E_OUTOFMEMORY);
    return;
  }
  const HRESULT result = CreateWebViewEnvironment(nullptr, nullptr, nullptr, handler);
  handler->Release();
  if (FAILED(result)) ReportStartupFailure(result);
}

int RunShell(HINSTANCE instance, int showState) {
  Gdiplus::GdiplusStartupInput gdiplusInput;  // version 1, no callback, thread and codecs on
  Gdiplus::GdiplusStartup(&GdiplusToken, &gdiplusInput, nullptr);

  HICON appIcon = LoadIconW(instance, MAKEINTRESOURCEW(AppIconResourceId));
  RegisterShellWindowClasses(instance, appIcon);
  CreateShellWindows(instance);

  AppIconImage = LoadAppIconImage(AppIconPath(ExecutableDirectory()));

  ShowWindow(ShellWindow, showState);
  UpdateWindow(ShellWindow);

  StartWebViewEnvironmentCreation();

  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) != 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }

  AppIconImage.reset();
  Gdiplus::GdiplusShutdown(GdiplusToken);
  return 0;
}

}  // namespace

}  // namespace quarvelin

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  return quarvelin::RunShell(instance, quarvelin::StartupShowState());
}
