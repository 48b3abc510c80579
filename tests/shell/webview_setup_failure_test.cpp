// Set-up calls whose failure would leave the player stuck end the start-up
// with the notice and the code; the ones that only take a convenience away
// are let pass.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/startup_failure_notice.h"
#include "host/webview_bring_up.h"
#include "tests/shell/shell_fixture.h"

namespace quarvelin::testing {
namespace {

struct SetUpCase {
  const char* Name;
  bool OnController;  // the call is the controller's, else the web view's (or its settings')
  const char* Method;
  HRESULT Code;
  const wchar_t* CodeText;
  friend void PrintTo(const SetUpCase& c, std::ostream* os) { *os << c.Method; }
};

class SetUpFailure : public ShellFixture, public ::testing::WithParamInterface<SetUpCase> {
 protected:
  // Both completions as the runtime would deliver them, with the one call
  // told to fail.
  void BringUpFailing() {
    webView_ = MakeComObject<FakeWebView>(&log_, true);
    controller_ = MakeComObject<FakeController>(&log_, webView_.Get(), true);
    (GetParam().OnController ? controller_->Failures : webView_->Failures)[GetParam().Method] = GetParam().Code;
    EXPECT_EQ(OnControllerCreated(S_OK, controller_.Get()), S_OK);
  }
};

class StuckWithout : public SetUpFailure {};

TEST_P(StuckWithout, EndsTheStartWithTheNoticeAndLetsTheWebViewGo) {
  BringUpFailing();
  const std::wstring text = StartupFailureNoticeText();
  EXPECT_NE(text.find(L"Quarvelin could not start"), std::wstring::npos) << WideToUtf8(text);
  EXPECT_NE(text.find(GetParam().CodeText), std::wstring::npos) << WideToUtf8(text);
  EXPECT_FALSE(WebView) << "a half set-up web view is not kept";
  EXPECT_FALSE(WebViewController);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, StuckWithout,
    ::testing::Values(
        SetUpCase{"request_filter", false, "AddWebResourceRequestedFilter", E_INVALIDARG, L"0x80070057"},
        SetUpCase{"request_handler", false, "add_WebResourceRequested", E_FAIL, L"0x80004005"},
        SetUpCase{"navigation_starting_handler", false, "add_NavigationStarting", E_OUTOFMEMORY, L"0x8007000E"},
        SetUpCase{"navigation_completed_handler", false, "add_NavigationCompleted", E_FAIL, L"0x80004005"},
        SetUpCase{"page_message_handler", false, "add_WebMessageReceived", E_ACCESSDENIED, L"0x80070005"},
        SetUpCase{"start_up_page", false, "NavigateToString", E_INVALIDARG, L"0x80070057"}),
    [](const auto& info) { return std::string(info.param.Name); });

class BringUpStops : public ShellFixture {};

TEST_F(BringUpStops, AtAFailedRegistrationWithoutShowingTheStartUpPage) {
  webView_ = MakeComObject<FakeWebView>(&log_, true);
  controller_ = MakeComObject<FakeController>(&log_, webView_.Get(), true);
  webView_->Failures["add_WebMessageReceived"] = E_FAIL;
  OnControllerCreated(S_OK, controller_.Get());
  EXPECT_TRUE(webView_->Strings.empty()) << "a page that could never start the game is not shown";
}

class HarmlessWithout : public SetUpFailure {};

TEST_P(HarmlessWithout, BringsTheStartUpPageUpAnyway) {
  BringUpFailing();
  EXPECT_EQ(FindStartupFailureNotice(ShellWindow), nullptr) << WideToUtf8(StartupFailureNoticeText());
  EXPECT_EQ(WebView.Get(), webView_.Get());
  EXPECT_EQ(WebViewController.Get(), controller_.Get());
  EXPECT_EQ(webView_->Strings.size(), 1u) << "the start-up page is shown";
  // Every handler is kept but one the web view refused.
  const bool refusedHandler = std::string(GetParam().Method).rfind("add_", 0) == 0;
  EXPECT_EQ(webView_->Handlers.size(), refusedHandler ? 4u : 5u);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, HarmlessWithout,
    ::testing::Values(SetUpCase{"settings", false, "get_Settings", E_FAIL, L""},
                      SetUpCase{"dev_tools_off", false, "put_AreDevToolsEnabled", E_FAIL, L""},
                      SetUpCase{"context_menus_off", false, "put_AreDefaultContextMenusEnabled", E_FAIL, L""},
                      SetUpCase{"accelerator_keys_off", false, "put_AreBrowserAcceleratorKeysEnabled", E_FAIL, L""},
                      SetUpCase{"background_colour", true, "put_DefaultBackgroundColor", E_FAIL, L""},
                      SetUpCase{"bounds", true, "put_Bounds", E_FAIL, L""},
                      // A dead renderer would then leave a dead page, but the game runs.
                      SetUpCase{"process_failure_handler", false, "add_ProcessFailed", E_FAIL, L""}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace quarvelin::testing
