/*
 * Drives the two web view creation completions with fake environment, controller and web view
 * objects, and checks what bring-up does with them. A successful bring-up must register every
 * handler, apply every setting and fit the bounds before the start-up page is shown, skip what the
 * runtime does not offer, and keep only the runtime's reference to each handler. A failed or
 * half-delivered completion must put the failure notice, with its code, in the main window and
 * keep no controller. The fakes append every call they receive to the shared log, and the checks
 * read the call order from that log.
 */
#include "host/webview_bring_up.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/startup_failure_notice.h"
#include "config/app_constants.h"
#include "pages/executable_directory.h"
#include "pages/page_builders.h"
#include "tests/shell/shell_fixture.h"
#include "webview/handler_object.h"

namespace quarvelin::testing {
namespace {

// Spelled exactly as the fake controller logs put_Bounds, so the entry can be found in the log by
// plain string comparison.
std::string ClientBounds() {
  RECT client{};
  GetClientRect(ShellWindow, &client);
  return "Controller::put_Bounds 0,0," + std::to_string(client.right) + "," + std::to_string(client.bottom);
}

class BringUp : public ShellFixture {
 protected:
  // Runs both completions as the runtime would deliver them.
  void BringUpWith(bool offerController2, bool offerSettings3) {
    // The flags decide whether the fakes answer for the newer settings and controller interfaces;
    // with false, bring-up must leave out the calls that need them.
    webView_ = MakeComObject<FakeWebView>(&log_, offerSettings3);
    controller_ = MakeComObject<FakeController>(&log_, webView_.Get(), offerController2);
    auto environment = MakeComObject<FakeEnvironment>(&log_);
    EXPECT_EQ(OnEnvironmentCreated(S_OK, environment.Get()), S_OK);
    // The environment completion must have asked the environment for a controller, parented on the
    // main window, and left the completion handler with the fake.
    ASSERT_TRUE(environment->Handler);
    EXPECT_EQ(environment->Parent, ShellWindow);
    // Delivers the controller to the handler that bring-up itself supplied, as the runtime would.
    EXPECT_EQ(environment->Handler->Invoke(S_OK, controller_.Get()), S_OK);
  }
};

// Where a call stands in the log, or the log's size when it is missing.
std::size_t Position(const CallLog& log, const std::string& call) {
  // Returning the log's size for a missing call makes a later "before the page" check fail on its
  // own, because the page's position is always below the size.
  return static_cast<std::size_t>(std::find(log.begin(), log.end(), call) - log.begin());
}

// The start-up page is the first document. Everything that shapes what it
// shows, what it may do and which of its requests are signed is in place
// before it: otherwise its first messages or requests would go unhandled, it
// would flash white or open at the wrong size.
TEST_F(BringUp, EverythingThePageNeedsIsInPlaceBeforeTheFirstPage) {
  BringUpWith(true, true);
  const std::size_t page = Position(log_, "WebView::NavigateToString");
  ASSERT_LT(page, log_.size()) << "the start-up page is shown";
  // The page is the last call logged, so nothing is set up after it.
  EXPECT_EQ(page, log_.size() - 1) << "and nothing follows it";
  for (const std::string& call :
       {std::string("Controller2::put_DefaultBackgroundColor 255,16,16,20"),
        std::string("Settings::put_AreDevToolsEnabled 0"), std::string("Settings::put_AreDefaultContextMenusEnabled 0"),
        std::string("Settings3::put_AreBrowserAcceleratorKeysEnabled 0"),
        "WebView::AddWebResourceRequestedFilter " + WideToUtf8(std::wstring(HomeUrlFilter)) + " 0",
        std::string("WebView::add_WebResourceRequested"), std::string("WebView::add_NavigationStarting"),
        std::string("WebView::add_NavigationCompleted"), std::string("WebView::add_WebMessageReceived"),
        std::string("WebView::add_ProcessFailed"), ClientBounds()}) {
    EXPECT_LT(Position(log_, call), page) << call;
  }
  // Exactly one HTML string was shown, and it is the loader page built for the executable's
  // folder.
  ASSERT_EQ(webView_->Strings.size(), 1u);
  EXPECT_EQ(webView_->Strings[0].Html, BuildLoaderPage(ExecutableDirectory()).Html);
  EXPECT_EQ(WebViewController.Get(), controller_.Get());
  EXPECT_EQ(WebView.Get(), webView_.Get());
}

// With neither newer interface offered, the background colour and accelerator key calls must be
// absent, and the start-up page must still come last.
TEST_F(BringUp, SkipsWhatTheRuntimeDoesNotOffer) {
  BringUpWith(false, false);
  for (const std::string& call : log_) {
    EXPECT_EQ(call.find("put_DefaultBackgroundColor"), std::string::npos);
    EXPECT_EQ(call.find("put_AreBrowserAcceleratorKeysEnabled"), std::string::npos);
  }
  EXPECT_EQ(log_.back(), "WebView::NavigateToString");
}

TEST_F(BringUp, HandsEveryHandlerOverWithOnlyTheRuntimesReference) {
  BringUpWith(true, true);
  ASSERT_EQ(webView_->Handlers.size(), 5u);
  for (IUnknown* handler : webView_->Handlers) {
    handler->AddRef();
    // After our own AddRef, Release returning 1 means the web view's stored reference is the only
    // one left.
    EXPECT_EQ(handler->Release(), 1u) << "the creator must drop its own reference";
  }
}

TEST_F(BringUp, FitsTheHiddenOverlayToTheClientAreaWithoutShowingIt) {
  // The window is resized before bring-up, so the fit must come from bring-up itself and not from
  // a WM_SIZE that follows it.
  SetWindowPos(ShellWindow, nullptr, 0, 0, 640, 480, SWP_NOZORDER | SWP_NOACTIVATE);
  BringUpWith(true, true);
  const RECT overlay = OverlayRectInParent();
  EXPECT_EQ(overlay.right, ShellClient().right);
  EXPECT_EQ(overlay.bottom, ShellClient().bottom);
  EXPECT_FALSE(OverlayVisible());
}

TEST_F(BringUp, RegisteredHandlersDriveTheStateMachine) {
  BringUpWith(true, true);
  // Slot order of registration: resource, starting, completed, message.
  auto* starting = static_cast<ICoreWebView2NavigationStartingEventHandler*>(webView_->Handlers[1]);
  auto* message = static_cast<ICoreWebView2WebMessageReceivedEventHandler*>(webView_->Handlers[3]);
  // The start-up page's own navigation starts; its "startGame" then counts.
  auto page = MakeComObject<FakeNavigationStartingArgs>(std::wstring(L"about:blank"));
  EXPECT_EQ(starting->Invoke(webView_.Get(), page.Get()), S_OK);
  auto args = MakeComObject<FakeWebMessageArgs>(std::wstring(L"startGame"));
  EXPECT_EQ(message->Invoke(webView_.Get(), args.Get()), S_OK);
  EXPECT_TRUE(OverlayVisible());
  // Starting the game navigates exactly once and makes the overlay visible.
  EXPECT_EQ(webView_->Navigations.size(), 1u);
}

struct FailureCase {
  const char* Name;
  HRESULT Code;
  // True passes a null object to the completion instead of the fake.
  bool NullObject;
  const wchar_t* Words;
  const wchar_t* CodeText;
};

class CreationFailure : public BringUp, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CreationFailure, EnvironmentFailureIsShownInTheWindow) {
  auto environment = MakeComObject<FakeEnvironment>(&log_);
  // The completion returns S_OK even on failure; the failure is reported only through the notice.
  EXPECT_EQ(OnEnvironmentCreated(GetParam().Code, GetParam().NullObject ? nullptr : environment.Get()), S_OK);
  const std::wstring text = StartupFailureNoticeText();
  EXPECT_NE(text.find(GetParam().Words), std::wstring::npos) << WideToUtf8(text);
  EXPECT_NE(text.find(GetParam().CodeText), std::wstring::npos) << WideToUtf8(text);
  EXPECT_NE(GetWindowLongW(FindStartupFailureNotice(ShellWindow), GWL_STYLE) & WS_VISIBLE, 0);
  // A failed environment never gets as far as a controller.
  EXPECT_FALSE(WebViewController);
}

TEST_P(CreationFailure, ControllerFailureIsShownInTheWindow) {
  auto webView = MakeComObject<FakeWebView>(&log_, true);
  auto controller = MakeComObject<FakeController>(&log_, webView.Get(), true);
  EXPECT_EQ(OnControllerCreated(GetParam().Code, GetParam().NullObject ? nullptr : controller.Get()), S_OK);
  const std::wstring text = StartupFailureNoticeText();
  EXPECT_NE(text.find(GetParam().Words), std::wstring::npos) << WideToUtf8(text);
  EXPECT_NE(text.find(GetParam().CodeText), std::wstring::npos) << WideToUtf8(text);
  EXPECT_FALSE(WebViewController);
  EXPECT_FALSE(WebView);
  // An empty log shows that no method was called on the controller passed in, not even when one
  // was passed with E_FAIL.
  EXPECT_TRUE(log_.empty()) << "nothing is called on a failed controller";
}

// Even a success code that comes with no object is reported as a failure to start, with 0x80004003
// shown in place of the success code.
INSTANTIATE_TEST_SUITE_P(
    Failures, CreationFailure,
    ::testing::Values(
        FailureCase{"not_found", static_cast<HRESULT>(0x80070002), true, L"no web view runtime found", L"0x80070002"},
        FailureCase{"failed", E_FAIL, true, L"the web view runtime failed to start", L"0x80004005"},
        FailureCase{"failed_with_an_object", E_FAIL, false, L"failed to start", L"0x80004005"},
        FailureCase{"success_without_an_object", S_OK, true, L"failed to start", L"0x80004003"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(BringUp, RefusedControllerCreationIsShownInTheWindow) {
  // The fake environment is built with E_ACCESSDENIED, and the notice is expected to show that
  // code's hex form, 0x80070005, while the environment completion still returns S_OK.
  auto environment = MakeComObject<FakeEnvironment>(&log_, E_ACCESSDENIED);
  EXPECT_EQ(OnEnvironmentCreated(S_OK, environment.Get()), S_OK);
  EXPECT_NE(StartupFailureNoticeText().find(L"0x80070005"), std::wstring::npos);
}

TEST_F(BringUp, ControllerWithoutAWebViewIsAFailureNotAHalfBringUp) {
  // A controller whose web view is null must be treated as a failed start, and the controller must
  // not be kept.
  auto controller = MakeComObject<FakeController>(&log_, nullptr, true);
  EXPECT_EQ(OnControllerCreated(S_OK, controller.Get()), S_OK);
  EXPECT_FALSE(WebViewController);
  EXPECT_NE(StartupFailureNoticeText().find(L"failed to start"), std::wstring::npos);
}

}  // namespace
}  // namespace quarvelin::testing
