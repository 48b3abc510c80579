// A real main window and overlay for the handlers to work on, and the
// process-wide state put back to its start-up values around every test.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "app/shell_window.h"
#include "app/startup_failure_notice.h"
#include "state/shell_state.h"
#include "tests/shell/fake_webview.h"

namespace quarvelin::testing {

// What the start-up failure notice in the main window says; empty when there
// is none.
inline std::wstring StartupFailureNoticeText() {
  HWND notice = ShellWindow != nullptr ? FindStartupFailureNotice(ShellWindow) : nullptr;
  if (notice == nullptr) return {};
  wchar_t text[512] = {};
  GetWindowTextW(notice, text, 512);
  return text;
}

class ShellFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetState();
    RegisterShellWindowClasses(GetModuleHandleW(nullptr), nullptr);
    CreateShellWindows(GetModuleHandleW(nullptr));
    ASSERT_NE(ShellWindow, nullptr);
    ASSERT_NE(OverlayWindow, nullptr);
  }

  void TearDown() override {
    if (ShellWindow != nullptr) DestroyWindow(ShellWindow);
    ResetState();
    // The main window's destruction posts a quit message; drop it.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  static void ResetState() {
    WebView.Reset();
    WebViewController.Reset();
    ShellWindow = nullptr;
    OverlayWindow = nullptr;
    IsHomeNavigation = false;
    PendingHomeNavigations = 0;
    OwnPageState = OwnPage::None;
    LatestNavigationUri.clear();
    StartupFailureNoticeContent.clear();
    GoHomeOnceSetUp = false;
    StartEnvironmentCreation = nullptr;
  }

  static bool OverlayVisible() { return (GetWindowLongW(OverlayWindow, GWL_STYLE) & WS_VISIBLE) != 0; }

  static RECT OverlayRectInParent() {
    RECT rect{};
    GetWindowRect(OverlayWindow, &rect);
    MapWindowPoints(nullptr, ShellWindow, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  }

  static RECT ShellClient() {
    RECT client{};
    GetClientRect(ShellWindow, &client);
    return client;
  }

  // Keeps a fake web view (and controller) as if bring-up had finished.
  void KeepFakeWebView() {
    webView_ = MakeComObject<FakeWebView>(&log_, true);
    controller_ = MakeComObject<FakeController>(&log_, webView_.Get(), true);
    WebView = webView_;
    WebViewController = controller_;
  }

  CallLog log_;
  Microsoft::WRL::ComPtr<FakeWebView> webView_;
  Microsoft::WRL::ComPtr<FakeController> controller_;
};

}  // namespace quarvelin::testing
