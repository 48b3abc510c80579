// The shell's spine run in-process: how it ends when the main window cannot
// be created, and in what order it lets the web view go when the player
// closes the window.
#include "app/run_shell.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "app/main_window_failure.h"
#include "app/startup_failure_notice.h"
#include "config/app_constants.h"
#include "state/shell_state.h"
#include "tests/shell/shell_fixture.h"
#include "tests/signing/debug_output_probe.h"

namespace quarvelin::testing {
namespace {

void DrainMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// --- The main window cannot be created ---------------------------------------

// Stands in for the main window class and refuses every window, as a system
// out of window resources would.
LRESULT CALLBACK RefusingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) return FALSE;
  return DefWindowProcW(window, message, wParam, lParam);
}

struct MessageBoxSeen {
  bool Shown = false;
  std::wstring Title;
  std::wstring Text;
  int Ticks = 0;
};
MessageBoxSeen Seen;

BOOL CALLBACK FindMessageBox(HWND window, LPARAM found) {
  wchar_t className[16] = {};
  GetClassNameW(window, className, 16);
  if (std::wstring(className) != L"#32770") return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

// Reads the message box as the player would see it and presses OK; gives up
// (ending the message loop) when none has come after a few seconds.
void CALLBACK AnswerMessageBox(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND box = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &FindMessageBox, reinterpret_cast<LPARAM>(&box));
  if (box != nullptr) {
    wchar_t text[512] = {};
    GetWindowTextW(box, text, 512);
    Seen.Title = text;
    GetDlgItemTextW(box, 0xFFFF, text, 512);  // the message box's text control
    Seen.Text = text;
    Seen.Shown = true;
    KillTimer(nullptr, timer);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  } else if (++Seen.Ticks > 100) {
    KillTimer(nullptr, timer);
    PostQuitMessage(0);
  }
}

TEST(MainWindowFailure, TellsThePlayerAndEndsWithAnErrorInsteadOfWaitingWithNoWindow) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  UnregisterClassW(MainWindowClassName, instance);
  WNDCLASSEXW refusing{};
  refusing.cbSize = sizeof(refusing);
  refusing.lpfnWndProc = &RefusingWindowProc;
  refusing.hInstance = instance;
  refusing.lpszClassName = MainWindowClassName;
  ASSERT_NE(RegisterClassExW(&refusing), 0);

  Seen = MessageBoxSeen{};
  const DebugOutputProbe debugOutput;
  SetTimer(nullptr, 0, 50, &AnswerMessageBox);
  const int exitCode = RunShell(instance, SW_HIDE);
  DrainMessages();
  UnregisterClassW(MainWindowClassName, instance);  // the real class comes back with the next test's windows

  EXPECT_EQ(ShellWindow, nullptr);
  EXPECT_NE(exitCode, 0);
  EXPECT_EQ(exitCode, MainWindowFailureExitCode);
  ASSERT_TRUE(Seen.Shown) << "no message box";
  EXPECT_EQ(Seen.Title, std::wstring(AppTitle));
  EXPECT_EQ(Seen.Text.rfind(L"Quarvelin could not open its window", 0), 0u) << WideToUtf8(Seen.Text);
  bool lineWritten = false;
  for (const std::string& line : debugOutput.Texts()) {
    if (line == WideToUtf8(Seen.Text) + "\n") lineWritten = true;
  }
  EXPECT_TRUE(lineWritten) << "the debugger line says what the message box said";
}

TEST(MainWindowFailure, MessageNamesTheSystemErrorWhenThereIsOne) {
  EXPECT_EQ(MainWindowFailureMessage(ERROR_NOT_ENOUGH_MEMORY),
            L"Quarvelin could not open its window (error 0x80070008). Restart the computer and start Quarvelin "
            L"again.");
  EXPECT_EQ(MainWindowFailureMessage(ERROR_SUCCESS),
            L"Quarvelin could not open its window. Restart the computer and start Quarvelin again.");
}

// --- Leaving ------------------------------------------------------------------

// What each web view object saw of its thread when its last reference went.
std::vector<std::string> Releases;

std::string ApartmentNow() {
  APTTYPE type = APTTYPE_CURRENT;
  APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
  if (FAILED(CoGetApartmentType(&type, &qualifier))) return "no apartment";
  return type == APTTYPE_STA || type == APTTYPE_MAINSTA ? "single-threaded" : "multithreaded";
}

// The player closes the window once the shell is running.
void CALLBACK CloseTheWindow(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  if (ShellWindow != nullptr) DestroyWindow(ShellWindow);
}

TEST(Leaving, ReleasesTheWebViewThenTheControllerWhileTheApartmentIsStillThere) {
  ASSERT_EQ(ApartmentNow(), "no apartment") << "the test thread must start without COM";
  Releases.clear();
  // As if bring-up had kept them: the process-wide references are the only
  // ones (the controller holds no reference to the web view here).
  CallLog log;
  {
    auto webView = MakeComObject<FakeWebView>(&log, false);
    webView->OnDestroyed = [] { Releases.push_back("web view in " + ApartmentNow()); };
    auto controller = MakeComObject<FakeController>(&log, nullptr, false);
    controller->OnDestroyed = [] { Releases.push_back("controller in " + ApartmentNow()); };
    WebView = webView;
    WebViewController = controller;
  }

  SetTimer(nullptr, 0, 10, &CloseTheWindow);
  const int exitCode = RunShell(GetModuleHandleW(nullptr), SW_HIDE);
  DrainMessages();
  const std::vector<std::string> released = Releases;
  WebView.Reset();
  WebViewController.Reset();
  ShellWindow = nullptr;
  OverlayWindow = nullptr;

  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(released, (std::vector<std::string>{"web view in single-threaded", "controller in single-threaded"}));
  EXPECT_EQ(ApartmentNow(), "no apartment") << "the shell leaves the apartment it entered";
}

// --- A thread that cannot be a single-threaded apartment ------------------------

std::wstring NoticeSeen;

void CALLBACK ReadTheNoticeAndClose(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  NoticeSeen = StartupFailureNoticeText();
  if (ShellWindow != nullptr) DestroyWindow(ShellWindow);
}

TEST(Apartment, OnAMultithreadedThreadTheShellSaysWhyInsteadOfCreatingTheWebView) {
  NoticeSeen.clear();
  int exitCode = -1;
  std::thread gui([&] {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    SetTimer(nullptr, 0, 10, &ReadTheNoticeAndClose);
    exitCode = RunShell(GetModuleHandleW(nullptr), SW_HIDE);
    DrainMessages();
    if (SUCCEEDED(com)) CoUninitialize();
  });
  gui.join();
  ShellWindow = nullptr;
  OverlayWindow = nullptr;

  EXPECT_EQ(exitCode, 0) << "the player closed the window";
  EXPECT_NE(NoticeSeen.find(L"Quarvelin could not start"), std::wstring::npos) << WideToUtf8(NoticeSeen);
  EXPECT_NE(NoticeSeen.find(L"0x80010106"), std::wstring::npos) << "RPC_E_CHANGED_MODE: " << WideToUtf8(NoticeSeen);
}

// --- No runtime to start -------------------------------------------------------

int NoticeWaitTicks = 0;

// Reads the notice once it is there (or gives up after a few seconds), then
// closes the window as the player would.
void CALLBACK ReadTheNoticeWhenShownAndClose(HWND, UINT, UINT_PTR timer, DWORD) {
  NoticeSeen = StartupFailureNoticeText();
  if (NoticeSeen.empty() && ++NoticeWaitTicks < 250) return;
  KillTimer(nullptr, timer);
  if (ShellWindow != nullptr) DestroyWindow(ShellWindow);
}

// The loader fails before any attempt can start (the runtime folder it is
// pointed at does not exist), so no completion will ever come: the spine
// itself must tell the player.
TEST(NoRuntime, AFailureBeforeAnyAttemptIsShownInTheWindow) {
  constexpr wchar_t Variable[] = L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";
  wchar_t saved[MAX_PATH] = {};
  const bool hadValue = GetEnvironmentVariableW(Variable, saved, MAX_PATH) != 0;
  ASSERT_TRUE(SetEnvironmentVariableW(Variable, L"C:\\no such folder\\runtime"));
  NoticeSeen.clear();
  NoticeWaitTicks = 0;
  StartupFailureNoticeContent.clear();
  const DebugOutputProbe debugOutput;
  SetTimer(nullptr, 0, 20, &ReadTheNoticeWhenShownAndClose);
  const int exitCode = RunShell(GetModuleHandleW(nullptr), SW_HIDE);
  DrainMessages();
  SetEnvironmentVariableW(Variable, hadValue ? saved : nullptr);
  StartupFailureNoticeContent.clear();
  ShellWindow = nullptr;
  OverlayWindow = nullptr;

  EXPECT_EQ(exitCode, 0) << "the player closed the window";
  EXPECT_EQ(NoticeSeen.rfind(L"Quarvelin could not start: no web view runtime found (error 0x8007", 0), 0u)
      << WideToUtf8(NoticeSeen);
  bool lineWritten = false;
  for (const std::string& line : debugOutput.Texts()) {
    if (line.rfind("Quarvelin could not start: no web view runtime found", 0) == 0) lineWritten = true;
  }
  EXPECT_TRUE(lineWritten) << "the debugger line says it too";
}

}  // namespace
}  // namespace quarvelin::testing
