#include "host/navigation_handlers.h"

#include <gtest/gtest.h>

#include <optional>

#include "config/app_constants.h"
#include "pages/page_builders.h"
#include "tests/shell/shell_fixture.h"

namespace quarvelin::testing {
namespace {

const std::wstring HomeString(HomeUrl);

class NavigationHandlers : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    KeepFakeWebView();
  }

  void Starting(std::optional<std::wstring> uri, bool fail = false) {
    auto args = MakeFake<FakeNavigationStartingArgs>(std::move(uri), fail);
    EXPECT_EQ(OnNavigationStarting(webView_.Get(), args.Get()), S_OK);
  }
  void Completed(bool isSuccess, bool fail = false) {
    auto args = MakeFake<FakeNavigationCompletedArgs>(isSuccess, fail);
    EXPECT_EQ(OnNavigationCompleted(webView_.Get(), args.Get()), S_OK);
  }
  void Message(std::optional<std::wstring> message, bool nullString = false) {
    auto args = MakeFake<FakeWebMessageArgs>(std::move(message), nullString);
    EXPECT_EQ(OnWebMessageReceived(webView_.Get(), args.Get()), S_OK);
  }
};

struct StartingCase {
  const char* Name;
  std::optional<std::wstring> Uri;
  bool FailGetUri;
  bool IsHome;
};

class NavigationStartingCases : public NavigationHandlers, public ::testing::WithParamInterface<StartingCase> {};

TEST_P(NavigationStartingCases, RewritesIsHomeNavigationFromTheUri) {
  IsHomeNavigation = !GetParam().IsHome;
  Starting(GetParam().Uri, GetParam().FailGetUri);
  EXPECT_EQ(IsHomeNavigation, GetParam().IsHome);
  EXPECT_TRUE(webView_->Navigations.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Uris, NavigationStartingCases,
    ::testing::Values(StartingCase{"home_path", HomeString + L"/lobby", false, true},
                      StartingCase{"home_origin", HomeString, false, true},
                      StartingCase{"absent_uri", std::nullopt, false, false},
                      StartingCase{"failed_get_uri", HomeString, true, false},
                      StartingCase{"empty_uri", std::wstring(), false, false},
                      StartingCase{"embedded_page", L"about:blank", false, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(NavigationHandlers, StartGameShowsTheOverlayOverTheClientAreaAndGoesHome) {
  Message(L"startGame");
  EXPECT_TRUE(OverlayVisible());
  const RECT overlay = OverlayRectInParent();
  const RECT client = ShellClient();
  EXPECT_EQ(overlay.left, 0);
  EXPECT_EQ(overlay.top, 0);
  EXPECT_EQ(overlay.right, client.right);
  EXPECT_EQ(overlay.bottom, client.bottom);
  EXPECT_EQ(GetWindow(ShellWindow, GW_CHILD), OverlayWindow) << "the overlay is the topmost child";
  ASSERT_EQ(webView_->Navigations.size(), 1u);
  EXPECT_EQ(webView_->Navigations[0], HomeString);
  EXPECT_FALSE(IsHomeNavigation) << "set by the navigation start, not here";
}

TEST_F(NavigationHandlers, RetryDoesTheSameAsStartGame) {
  Message(L"retry");
  EXPECT_TRUE(OverlayVisible());
  EXPECT_EQ(webView_->Navigations, std::vector<std::wstring>{HomeString});
}

TEST_F(NavigationHandlers, OtherMessagesJsonObjectsAndNullStringsAreIgnored) {
  Message(L"StartGame");
  Message(std::nullopt);  // posted as a JSON object: TryGet fails
  Message(L"retry", /*nullString=*/true);
  EXPECT_FALSE(OverlayVisible());
  EXPECT_TRUE(webView_->Navigations.empty());
}

TEST_F(NavigationHandlers, SuccessfulHomeNavigationHidesTheOverlayAndShowsNothingElse) {
  Message(L"startGame");
  Starting(HomeString);
  Completed(true);
  EXPECT_FALSE(OverlayVisible());
  EXPECT_TRUE(webView_->Strings.empty());
}

TEST_F(NavigationHandlers, FailedHomeNavigationHidesTheOverlayBeforeShowingTheErrorPage) {
  Message(L"startGame");
  Starting(HomeString);
  Completed(false);
  EXPECT_FALSE(OverlayVisible());
  ASSERT_EQ(webView_->Strings.size(), 1u);
  EXPECT_FALSE(webView_->Strings[0].OverlayVisible) << "the overlay must be down when the error page is asked for";
  EXPECT_EQ(webView_->Strings[0].Html, BuildErrorPageHtml());
  EXPECT_TRUE(IsHomeNavigation) << "left for the error page's own navigation start to reset";
}

TEST_F(NavigationHandlers, AFailedReadOfTheOutcomeCountsAsFailure) {
  Message(L"startGame");
  Starting(HomeString);
  Completed(true, /*fail=*/true);
  EXPECT_EQ(webView_->Strings.size(), 1u);
}

TEST_F(NavigationHandlers, EmbeddedPageCompletionsChangeNothing) {
  ShowWindow(OverlayWindow, SW_SHOWNA);
  Starting(L"about:blank");
  Completed(false);
  Completed(true);
  EXPECT_TRUE(OverlayVisible());
  EXPECT_TRUE(webView_->Strings.empty());
  EXPECT_TRUE(webView_->Navigations.empty());
}

TEST_F(NavigationHandlers, RetryOnTheErrorPageWhileStillOfflineShowsTheErrorPageAgain) {
  Message(L"startGame");
  Starting(HomeString);
  Completed(false);
  Starting(L"about:blank");  // the error page
  Completed(true);
  Message(L"retry");
  EXPECT_TRUE(OverlayVisible());
  Starting(HomeString);
  Completed(false);
  EXPECT_FALSE(OverlayVisible());
  EXPECT_EQ(webView_->Strings.size(), 2u);
  EXPECT_EQ(webView_->Navigations.size(), 2u);
}

TEST_F(NavigationHandlers, GameNavigationFailingLaterShowsTheErrorPage) {
  Message(L"startGame");
  Starting(HomeString);
  Completed(true);
  Starting(HomeString + L"/match/7");  // the game's own navigation
  Completed(false);
  EXPECT_EQ(webView_->Strings.size(), 1u);
}

TEST_F(NavigationHandlers, GameNavigatingToAnotherOriginChangesNothing) {
  Message(L"startGame");
  Starting(HomeString);
  Completed(true);
  Starting(L"https://elsewhere.example/");
  Completed(false);
  EXPECT_TRUE(webView_->Strings.empty());
}

TEST_F(NavigationHandlers, HomeNavigationRedirectedAwayStillTakesTheOverlayDown) {
  Message(L"startGame");
  Starting(HomeString);
  Starting(L"https://login.elsewhere.example/");  // the redirect's start
  Completed(true);
  EXPECT_FALSE(OverlayVisible());
  EXPECT_TRUE(webView_->Strings.empty());
}

TEST_F(NavigationHandlers, HomeNavigationRedirectedAwayThatFailsOffersTryAgain) {
  Message(L"startGame");
  Starting(HomeString);
  Starting(L"https://login.elsewhere.example/");
  Completed(false);
  EXPECT_FALSE(OverlayVisible());
  ASSERT_EQ(webView_->Strings.size(), 1u);
  EXPECT_FALSE(webView_->Strings[0].OverlayVisible);
}

TEST_F(NavigationHandlers, DoubleRetryEndsOnTheGameNotOnTheErrorPage) {
  Message(L"retry");
  Starting(HomeString);
  Message(L"retry");   // the second click supersedes the first navigation
  Completed(false);    // ... which the runtime completes as failed first
  EXPECT_TRUE(OverlayVisible()) << "the newer navigation is still loading";
  EXPECT_TRUE(webView_->Strings.empty());
  Starting(HomeString);
  Completed(true);
  EXPECT_FALSE(OverlayVisible());
  EXPECT_TRUE(webView_->Strings.empty());
  EXPECT_EQ(PendingHomeNavigations, 0);
}

TEST_F(NavigationHandlers, DoubleRetryWhoseLatestNavigationFailsShowsTheErrorPageOnce) {
  Message(L"retry");
  Starting(HomeString);
  Message(L"retry");
  Completed(false);
  Starting(HomeString);
  Completed(false);
  EXPECT_FALSE(OverlayVisible());
  EXPECT_EQ(webView_->Strings.size(), 1u);
}

TEST_F(NavigationHandlers, AStartGameWhileTheOverlayIsUpRepaintsAllOfIt) {
  ShowWindow(ShellWindow, SW_SHOWNOACTIVATE);
  Message(L"startGame");
  UpdateWindow(OverlayWindow);  // paints, so nothing is left to repaint
  RECT stale{};
  ASSERT_FALSE(GetUpdateRect(OverlayWindow, &stale, FALSE));
  Message(L"startGame");  // same place, same size, already shown
  RECT update{};
  ASSERT_TRUE(GetUpdateRect(OverlayWindow, &update, FALSE));
  EXPECT_EQ(update.left, 0);
  EXPECT_EQ(update.top, 0);
  EXPECT_EQ(update.right, ShellClient().right);
  EXPECT_EQ(update.bottom, ShellClient().bottom);
}

TEST_F(NavigationHandlers, AfterARedirectedLoadTheNextStartGameIsCoveredAndItsFailureShown) {
  Message(L"startGame");
  Starting(HomeString);
  Starting(L"https://login.elsewhere.example/");
  Completed(true);
  ASSERT_FALSE(OverlayVisible());
  Message(L"startGame");
  EXPECT_TRUE(OverlayVisible());
  Starting(HomeString);
  Completed(false);
  EXPECT_FALSE(OverlayVisible());
  ASSERT_EQ(webView_->Strings.size(), 1u) << "the failure of the second load is not mistaken for a superseded one";
  EXPECT_EQ(PendingHomeNavigations, 0);
}

TEST_F(NavigationHandlers, ARefusedNavigateLeavesTheDecisionToTheLoadStillUnderWay) {
  Message(L"startGame");
  Starting(HomeString);
  webView_->NavigateResult = E_FAIL;
  Message(L"retry");
  EXPECT_TRUE(OverlayVisible());
  EXPECT_TRUE(webView_->Strings.empty());
  Completed(true);
  EXPECT_FALSE(OverlayVisible());
  EXPECT_TRUE(webView_->Strings.empty());
  EXPECT_EQ(PendingHomeNavigations, 0);
}

TEST_F(NavigationHandlers, ARefusedNavigateDoesNotLeaveTheOverlayUp) {
  webView_->NavigateResult = E_FAIL;
  Message(L"startGame");
  EXPECT_FALSE(OverlayVisible());
  EXPECT_EQ(webView_->Strings.size(), 1u);
  EXPECT_EQ(PendingHomeNavigations, 0);
}

}  // namespace
}  // namespace quarvelin::testing
