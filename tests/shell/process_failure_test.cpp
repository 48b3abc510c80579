// The shell's ways out of a dead or endless page: a failed renderer, a browser
// process that exited, and a game load that never completes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/app_constants.h"
#include "host/navigation_handlers.h"
#include "host/webview_bring_up.h"
#include "pages/executable_directory.h"
#include "pages/page_builders.h"
#include "tests/shell/import_patch.h"
#include "tests/shell/shell_fixture.h"
#include "tests/signing/debug_output_probe.h"

namespace quarvelin::testing {
namespace {

// Copied once into a wstring so it can be passed to Starting and compared with the fake's
// Navigations entries.
const std::wstring HomeString(HomeUrl);

// Drives the shell's real event handlers with fake argument objects, one helper per event. The
// scene helpers chain those events into the states the tests begin from.
class PageSteps : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    KeepFakeWebView();
  }

  // Each event helper expects S_OK with EXPECT, not ASSERT, so a handler that returns an error
  // marks the test failed and the steps still go on.
  void Starting(const std::wstring& uri) {
    auto args = MakeComObject<FakeNavigationStartingArgs>(uri);
    EXPECT_EQ(OnNavigationStarting(WebView.Get(), args.Get()), S_OK);
  }
  void Completed(bool isSuccess, COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN) {
    auto args = MakeComObject<FakeNavigationCompletedArgs>(isSuccess, false, status);
    EXPECT_EQ(OnNavigationCompleted(WebView.Get(), args.Get()), S_OK);
  }
  // The source defaults to about:blank, the address the start-up and error pages start with in
  // these tests.
  void Message(const std::wstring& text, const std::wstring& source = L"about:blank") {
    auto args = MakeComObject<FakeWebMessageArgs>(text, false, source);
    EXPECT_EQ(OnWebMessageReceived(WebView.Get(), args.Get()), S_OK);
  }
  // fail is handed to the fake; with it set, the unreadable_kind case carries a browser-exit kind
  // yet expects only a debugger line.
  void ProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind, bool fail = false) {
    auto args = MakeComObject<FakeProcessFailedArgs>(kind, fail);
    EXPECT_EQ(OnProcessFailed(WebView.Get(), args.Get()), S_OK);
  }
  // The start-up page is up and its navigation has started.
  void OnStartupPage() {
    ASSERT_EQ(ShowLoaderPage(), S_OK);
    Starting(L"about:blank");
    Completed(true);
  }
  // The game is up: started from the start-up page, loaded, overlay gone.
  void GameRunning() {
    // Message comes from about:blank, so startGame is taken from the start-up page and starts the
    // home load under the overlay.
    OnStartupPage();
    Message(L"startGame");
    Starting(HomeString);
    Completed(true);
    ASSERT_FALSE(OverlayVisible());
  }
  // Compares against a freshly built error page, so the check follows BuildErrorPage's output;
  // with nothing shown yet it is false.
  bool ShowsErrorPage(const FakeWebView& view) const {
    return !view.Strings.empty() && view.Strings.back().Html == BuildErrorPage(ExecutableDirectory()).Html;
  }
  // "Try again" on the error page brings the game under the overlay.
  void TryAgainBringsTheGame(FakeWebView& view, bool errorPageStarted = false) {
    // Snapshotting the count lets the check below require exactly one new navigation, the one to
    // home.
    const std::size_t navigations = view.Navigations.size();
    // Callers that already fed the error page's start pass true, so that start is not fed a second
    // time.
    if (!errorPageStarted) Starting(L"about:blank");  // the error page's own navigation
    Completed(true);
    Message(L"retry");
    EXPECT_TRUE(OverlayVisible());
    ASSERT_EQ(view.Navigations.size(), navigations + 1);
    EXPECT_EQ(view.Navigations.back(), HomeString);
    Starting(HomeString);
    Completed(true);
    EXPECT_FALSE(OverlayVisible());
  }
};

struct RendererCase {
  const char* Name;
  COREWEBVIEW2_PROCESS_FAILED_KIND Kind;
  bool OnStartupPage;
};

class RendererFailure : public PageSteps, public ::testing::WithParamInterface<RendererCase> {};

TEST_P(RendererFailure, ShowsTheErrorPageWhoseTryAgainBringsTheGame) {
  if (GetParam().OnStartupPage) {
    OnStartupPage();
  } else {
    GameRunning();
  }
  // Exactly one more string must appear, so the failure shows one error page and nothing else.
  const std::size_t shown = webView_->Strings.size();
  ProcessFailed(GetParam().Kind);
  ASSERT_EQ(webView_->Strings.size(), shown + 1);
  EXPECT_TRUE(ShowsErrorPage(*webView_.Get()));
  // Each shown string records whether the overlay was up when it was shown; the error page must
  // not be covered.
  EXPECT_FALSE(webView_->Strings.back().OverlayVisible);
  TryAgainBringsTheGame(*webView_.Get());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RendererFailure,
    ::testing::Values(RendererCase{"exited_while_the_game_runs", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, false},
                      RendererCase{"exited_on_the_startup_page", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, true},
                      RendererCase{"unresponsive", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE, false},
                      RendererCase{"a_frames_renderer", COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// Here the renderer dies during the home load, before its completion. The late completion(false)
// must not add a second error page, so only the start-up page and one error page remain.
TEST_F(PageSteps, ARendererFailingUnderTheOverlayTakesItDownForTheErrorPage) {
  OnStartupPage();
  Message(L"startGame");
  Starting(HomeString);
  ProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
  EXPECT_FALSE(OverlayVisible());
  EXPECT_TRUE(ShowsErrorPage(*webView_.Get()));
  Completed(false);  // the dead load's completion, coming late
  EXPECT_EQ(webView_->Strings.size(), 2u) << "the start-up page and one error page";
}

struct OtherKindCase {
  const char* Name;
  COREWEBVIEW2_PROCESS_FAILED_KIND Kind;
  bool FailRead;
};

class OtherProcessFailure : public PageSteps, public ::testing::WithParamInterface<OtherKindCase> {};

// The log snapshot and a probe made after GameRunning count only what ProcessFailed itself does:
// one debugger line and no call on the web view.
TEST_P(OtherProcessFailure, WritesOneDebuggerLineAndChangesNothing) {
  GameRunning();
  const CallLog before = log_;
  DebugOutputProbe debugger;
  ProcessFailed(GetParam().Kind, GetParam().FailRead);
  EXPECT_EQ(debugger.Texts().size(), 1u);
  EXPECT_EQ(log_, before) << "no call on the web view";
  EXPECT_EQ(WebView.Get(), webView_.Get());
  EXPECT_FALSE(OverlayVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OtherProcessFailure,
    ::testing::Values(OtherKindCase{"gpu", COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED, false},
                      OtherKindCase{"utility", COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED, false},
                      OtherKindCase{"sandbox_helper", COREWEBVIEW2_PROCESS_FAILED_KIND_SANDBOX_HELPER_PROCESS_EXITED, false},
                      OtherKindCase{"unknown", COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED, false},
                      OtherKindCase{"unreadable_kind", COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// The browser process exiting takes the web view with it.
class BrowserExit : public PageSteps {
 protected:
  // Starts is static and lives across tests, so it is reset here. The capture-free lambda counts
  // each request for a new environment, and OnDestroyed reports when the old fake is finally
  // destroyed.
  void SetUp() override {
    PageSteps::SetUp();
    Starts = 0;
    StartEnvironmentCreation = [] { ++Starts; };
    webView_->OnDestroyed = [this] { oldWebViewGone_ = true; };
  }
  // The new environment and controller arrive as at start.
  void NewWebViewArrives() {
    // Plays the two completions in order: OnEnvironmentCreated leaves a handler on the fake
    // environment, and invoking it with the controller hands over the new web view.
    newWebView_ = MakeComObject<FakeWebView>(&log_, true);
    auto controller = MakeComObject<FakeController>(&log_, newWebView_.Get(), true);
    auto environment = MakeComObject<FakeEnvironment>(&log_);
    EXPECT_EQ(OnEnvironmentCreated(S_OK, environment.Get()), S_OK);
    ASSERT_TRUE(environment->Handler);
    EXPECT_EQ(environment->Handler->Invoke(S_OK, controller.Get()), S_OK);
  }

  // Static, because the lambda assigned in SetUp captures nothing and can reach only static state.
  static inline int Starts = 0;
  bool oldWebViewGone_ = false;
  Microsoft::WRL::ComPtr<FakeWebView> newWebView_;
};

TEST_F(BrowserExit, ReleasesTheWebViewAndBringsUpANewOneThatGoesHomeUnderTheOverlay) {
  GameRunning();
  // Dropping the test's own references leaves the shell's as the last one, so releasing it
  // destroys the fake and sets oldWebViewGone_.
  webView_.Reset();  // the test's own reference; the shell's is the last
  controller_.Reset();
  ProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  EXPECT_TRUE(oldWebViewGone_) << "the dead web view is released";
  EXPECT_FALSE(WebView);
  EXPECT_EQ(Starts, 1);
  EXPECT_TRUE(OverlayVisible()) << "the overlay covers the dead page";
  NewWebViewArrives();
  ASSERT_EQ(WebView.Get(), newWebView_.Get());
  // The new web view is sent straight home and wired with the same five handlers; the start-up
  // page is not shown again.
  EXPECT_TRUE(newWebView_->Strings.empty()) << "no start-up page again";
  ASSERT_EQ(newWebView_->Navigations.size(), 1u);
  EXPECT_EQ(newWebView_->Navigations[0], HomeString);
  EXPECT_TRUE(OverlayVisible());
  EXPECT_EQ(newWebView_->Handlers.size(), 5u) << "the new web view is wired like the first";
  Starting(HomeString);
  Completed(true);
  EXPECT_FALSE(OverlayVisible());
  EXPECT_TRUE(StartupFailureNoticeText().empty());
}

TEST_F(BrowserExit, ANewWebViewThatCannotComeUpShowsTheStartupFailureNotice) {
  GameRunning();
  ProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  // The failed environment's code has to appear in the notice text, and no home navigation stays
  // armed for later.
  EXPECT_EQ(OnEnvironmentCreated(static_cast<HRESULT>(0x80070002), nullptr), S_OK);
  const std::wstring text = StartupFailureNoticeText();
  EXPECT_NE(text.find(L"0x80070002"), std::wstring::npos) << WideToUtf8(text);
  EXPECT_FALSE(OverlayVisible()) << "the notice is not hidden under the overlay";
  EXPECT_FALSE(GoHomeOnceSetUp);
}

TEST_F(BrowserExit, ANewWebViewThatCannotBeStartedAtAllShowsTheNotice) {
  GameRunning();
  // With no way to request a new environment, the notice must appear at once, not under the
  // overlay.
  StartEnvironmentCreation = nullptr;
  ProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  EXPECT_FALSE(StartupFailureNoticeText().empty());
  EXPECT_FALSE(OverlayVisible());
}

// The deadline's timer: what SetTimer was asked for.
struct TimerRequest {
  UINT_PTR Id = 0;
  UINT Milliseconds = 0;
};
std::vector<TimerRequest> TimerRequests;
// Records the request and returns the id as success without making a timer, so no deadline fires
// during the test.
UINT_PTR WINAPI RecordingSetTimer(HWND, UINT_PTR id, UINT milliseconds, TIMERPROC) {
  TimerRequests.push_back(TimerRequest{id, milliseconds});
  return id;
}

class HomeLoadDeadline : public PageSteps {
 protected:
  // The home load has started but not completed, so its deadline is still armed.
  void UnderTheOverlay() {
    OnStartupPage();
    Message(L"startGame");
    Starting(HomeString);
  }
};

// Both the startGame path and ShowOverlayAndGoHome ask for the full deadline. Reusing the same id
// means a real SetTimer would restart that timer rather than add a second one.
TEST_F(HomeLoadDeadline, EachHomeLoadGetsTheWholeDeadline) {
  TimerRequests.clear();
  ScopedImportPatch patch("user32.dll", "SetTimer", reinterpret_cast<void*>(&RecordingSetTimer));
  ASSERT_TRUE(patch.Patched());
  UnderTheOverlay();
  ShowOverlayAndGoHome();
  ASSERT_EQ(TimerRequests.size(), 2u);
  for (const TimerRequest& request : TimerRequests) {
    EXPECT_EQ(request.Id, HomeLoadDeadlineTimerId);
    EXPECT_EQ(request.Milliseconds, HomeLoadDeadlineMilliseconds);
  }
}

TEST_F(HomeLoadDeadline, StopsTheLoadAndShowsTheErrorPageWhoseTryAgainBringsTheGame) {
  UnderTheOverlay();
  // Called directly, as the timer would call it: the load is stopped once, the overlay comes down
  // and the error page is shown.
  OnHomeLoadDeadline();
  EXPECT_EQ(webView_->Stops, 1);
  EXPECT_FALSE(OverlayVisible());
  EXPECT_TRUE(ShowsErrorPage(*webView_.Get()));
  EXPECT_FALSE(webView_->Strings.back().OverlayVisible);
  TryAgainBringsTheGame(*webView_.Get());
}

struct LateCompletionCase {
  const char* Name;
  bool IsSuccess;
  COREWEBVIEW2_WEB_ERROR_STATUS Status;
  bool BeforeTheErrorPageStarts;
};

class StoppedLoadCompletingLate : public HomeLoadDeadline, public ::testing::WithParamInterface<LateCompletionCase> {};

// The stopped home load's completion arrives late, either before or after the error page's own
// start. Whatever its result, it must add no page, leave the overlay hidden and start no
// navigation beyond the first home load.
TEST_P(StoppedLoadCompletingLate, ChangesNothing) {
  UnderTheOverlay();
  OnHomeLoadDeadline();
  const std::size_t shown = webView_->Strings.size();
  if (!GetParam().BeforeTheErrorPageStarts) Starting(L"about:blank");
  Completed(GetParam().IsSuccess, GetParam().Status);
  EXPECT_EQ(webView_->Strings.size(), shown);
  EXPECT_FALSE(OverlayVisible());
  EXPECT_EQ(webView_->Navigations.size(), 1u);
  // The error page still takes its "Try again".
  TryAgainBringsTheGame(*webView_.Get(), !GetParam().BeforeTheErrorPageStarts);
}

INSTANTIATE_TEST_SUITE_P(
    Completions, StoppedLoadCompletingLate,
    ::testing::Values(
        LateCompletionCase{"cancelled", false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, true},
        LateCompletionCase{"cancelled_after_the_error_page_started", false,
                           COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, false},
        LateCompletionCase{"timed_out", false, COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT, true},
        LateCompletionCase{"succeeded_after_all", true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// A completion in time disarms the deadline, so a late OnHomeLoadDeadline neither stops anything
// nor shows a page.
TEST_F(HomeLoadDeadline, ALoadThatCompletedInTimeIsNotStopped) {
  UnderTheOverlay();
  Completed(true);
  OnHomeLoadDeadline();
  EXPECT_EQ(webView_->Stops, 0);
  EXPECT_EQ(webView_->Strings.size(), 1u) << "only the start-up page";
}

}  // namespace
}  // namespace quarvelin::testing
