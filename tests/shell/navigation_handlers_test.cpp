#include "host/navigation_handlers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/app_constants.h"
#include "pages/executable_directory.h"
#include "pages/page_builders.h"
#include "tests/shell/shell_fixture.h"
#include "tests/signing/debug_output_probe.h"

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
    auto args = MakeComObject<FakeNavigationStartingArgs>(std::move(uri), fail);
    EXPECT_EQ(OnNavigationStarting(webView_.Get(), args.Get()), S_OK);
  }
  void Completed(bool isSuccess, bool fail = false) {
    auto args = MakeComObject<FakeNavigationCompletedArgs>(isSuccess, fail);
    EXPECT_EQ(OnNavigationCompleted(webView_.Get(), args.Get()), S_OK);
  }
  void Message(std::optional<std::wstring> message, bool nullString = false) {
    auto args = MakeComObject<FakeWebMessageArgs>(std::move(message), nullString);
    EXPECT_EQ(OnWebMessageReceived(webView_.Get(), args.Get()), S_OK);
  }
  // The shell has handed one of its pages to the web view, and that page's
  // navigation has started: its commands count.
  void OnOwnPage() {
    OwnPageState = OwnPage::Requested;
    Starting(L"about:blank");
    ASSERT_EQ(OwnPageState, OwnPage::Current);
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
  OnOwnPage();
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
  OnOwnPage();
  Message(L"retry");
  EXPECT_TRUE(OverlayVisible());
  EXPECT_EQ(webView_->Navigations, std::vector<std::wstring>{HomeString});
}

// How the document that posts came to be there: 'o' the shell's own page
// shown, 'r' its page only handed over, 's' a navigation start to Uri, 'c'
// and 'f' a completion (success, failure), 'm' a "startGame" from the page.
struct Step {
  char Kind;
  std::wstring Uri;
};

struct ForeignCase {
  const char* Name;
  std::vector<Step> Steps;
  std::wstring From;  // where the ignored command is said to come from
};

class CommandsFromOtherDocuments : public NavigationHandlers, public ::testing::WithParamInterface<ForeignCase> {
 protected:
  void Run(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      switch (step.Kind) {
        case 'o': OnOwnPage(); break;
        case 'r': OwnPageState = OwnPage::Requested; break;
        case 's': Starting(step.Uri); break;
        case 'c': Completed(true); break;
        case 'f': Completed(false); break;
        case 'm': Message(L"startGame"); break;
      }
    }
  }
};

// A page the shell did not show that posts the commands in a loop must not
// reload the game under the overlay again and again.
TEST_P(CommandsFromOtherDocuments, AreIgnoredWithOneDebuggerLineEach) {
  Run(GetParam().Steps);
  const size_t navigations = webView_->Navigations.size();
  const size_t pages = webView_->Strings.size();
  const bool overlay = OverlayVisible();
  DebugOutputProbe debugger;
  for (int i = 0; i < 20; ++i) {
    Message(L"startGame");
    Message(L"retry");
  }
  EXPECT_EQ(webView_->Navigations.size(), navigations);
  EXPECT_EQ(webView_->Strings.size(), pages);
  EXPECT_EQ(OverlayVisible(), overlay);
  const std::string from = WideToUtf8(GetParam().From);
  const std::string rest = ": only the shell's own start-up and error pages may ask for the game\n";
  std::vector<std::string> expected;
  for (int i = 0; i < 20; ++i) {
    expected.push_back("Quarvelin: ignored \"startGame\" from " + from + rest);
    expected.push_back("Quarvelin: ignored \"retry\" from " + from + rest);
  }
  EXPECT_EQ(debugger.Texts(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, CommandsFromOtherDocuments,
    ::testing::Values(
        ForeignCase{"before_any_page", {}, L"a document the shell did not show"},
        ForeignCase{"the_game_once_loaded", {{'o', L""}, {'m', L""}, {'s', HomeString}, {'c', L""}}, HomeString},
        ForeignCase{"a_page_the_home_load_was_redirected_to",
                    {{'o', L""}, {'m', L""}, {'s', HomeString}, {'s', L"https://ads.elsewhere.example/"}, {'c', L""}},
                    L"https://ads.elsewhere.example/"},
        ForeignCase{"a_page_that_replaced_the_start_up_page",
                    {{'o', L""}, {'s', L"https://elsewhere.example/"}, {'f', L""}}, L"https://elsewhere.example/"},
        ForeignCase{"the_own_page_once_its_command_was_taken", {{'o', L""}, {'m', L""}}, L"about:blank"},
        ForeignCase{"a_home_document_starting_before_the_own_page",
                    {{'r', L""}, {'s', HomeString + L"/lobby"}}, HomeString + L"/lobby"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(NavigationHandlers, TheErrorPageShownAfterAFailedLoadTakesItsRetry) {
  Message(L"retry");  // nothing shown yet
  EXPECT_TRUE(webView_->Navigations.empty());
  OnOwnPage();
  Message(L"startGame");
  Starting(HomeString);
  Completed(false);
  ASSERT_EQ(webView_->Strings.size(), 1u);
  EXPECT_EQ(OwnPageState, OwnPage::Requested) << "the error page is the shell's own";
  Message(L"retry");  // still the failed load's document
  EXPECT_EQ(webView_->Navigations.size(), 1u);
  Starting(L"about:blank");
  Message(L"retry");
  EXPECT_EQ(webView_->Navigations.size(), 2u);
}

TEST_F(NavigationHandlers, OtherMessagesJsonObjectsAndNullStringsAreIgnored) {
  OnOwnPage();
  Message(L"StartGame");
  Message(std::nullopt);  // posted as a JSON object: TryGet fails
  Message(L"retry", /*nullString=*/true);
  // The string form ends at the NUL; the JSON form shows the rest.
  Message(std::wstring(L"startGame\0again", 15));
  Message(std::wstring(L"retry\0", 6));
  EXPECT_FALSE(OverlayVisible());
  EXPECT_TRUE(webView_->Navigations.empty());
  EXPECT_EQ(OwnPageState, OwnPage::Current) << "none of them was a command";
}

TEST_F(NavigationHandlers, SuccessfulHomeNavigationHidesTheOverlayAndShowsNothingElse) {
  OnOwnPage();
  Message(L"startGame");
  Starting(HomeString);
  Completed(true);
  EXPECT_FALSE(OverlayVisible());
  EXPECT_TRUE(webView_->Strings.empty());
}

TEST_F(NavigationHandlers, FailedHomeNavigationHidesTheOverlayBeforeShowingTheErrorPage) {
  OnOwnPage();
  Message(L"startGame");
  Starting(HomeString);
  Completed(false);
  EXPECT_FALSE(OverlayVisible());
  ASSERT_EQ(webView_->Strings.size(), 1u);
  EXPECT_FALSE(webView_->Strings[0].OverlayVisible) << "the overlay must be down when the error page is asked for";
  EXPECT_EQ(webView_->Strings[0].Html, BuildErrorPage(ExecutableDirectory()).Html);
  EXPECT_TRUE(IsHomeNavigation) << "left for the error page's own navigation start to reset";
}

TEST_F(NavigationHandlers, AFailedReadOfTheOutcomeCountsAsFailure) {
  OnOwnPage();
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
  OnOwnPage();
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
  OnOwnPage();
  Message(L"startGame");
  Starting(HomeString);
  Completed(true);
  Starting(HomeString + L"/match/7");  // the game's own navigation
  Completed(false);
  EXPECT_EQ(webView_->Strings.size(), 1u);
}

TEST_F(NavigationHandlers, GameNavigatingToAnotherOriginChangesNothing) {
  OnOwnPage();
  Message(L"startGame");
  Starting(HomeString);
  Completed(true);
  Starting(L"https://elsewhere.example/");
  Completed(false);
  EXPECT_TRUE(webView_->Strings.empty());
}

TEST_F(NavigationHandlers, HomeNavigationRedirectedAwayStillTakesTheOverlayDown) {
  OnOwnPage();
  Message(L"startGame");
  Starting(HomeString);
  Starting(L"https://login.elsewhere.example/");  // the redirect's start
  Completed(true);
  EXPECT_FALSE(OverlayVisible());
  EXPECT_TRUE(webView_->Strings.empty());
}

TEST_F(NavigationHandlers, HomeNavigationRedirectedAwayThatFailsOffersTryAgain) {
  OnOwnPage();
  Message(L"startGame");
  Starting(HomeString);
  Starting(L"https://login.elsewhere.example/");
  Completed(false);
  EXPECT_FALSE(OverlayVisible());
  ASSERT_EQ(webView_->Strings.size(), 1u);
  EXPECT_FALSE(webView_->Strings[0].OverlayVisible);
}

TEST_F(NavigationHandlers, DoubleRetryEndsOnTheGameNotOnTheErrorPage) {
  OnOwnPage();
  Message(L"retry");
  Starting(HomeString);
  ShowOverlayAndGoHome();  // a second home load supersedes the first
  Completed(false);        // ... which the runtime completes as failed first
  EXPECT_TRUE(OverlayVisible()) << "the newer navigation is still loading";
  EXPECT_TRUE(webView_->Strings.empty());
  Starting(HomeString);
  Completed(true);
  EXPECT_FALSE(OverlayVisible());
  EXPECT_TRUE(webView_->Strings.empty());
  EXPECT_EQ(PendingHomeNavigations, 0);
}

TEST_F(NavigationHandlers, DoubleRetryWhoseLatestNavigationFailsShowsTheErrorPageOnce) {
  OnOwnPage();
  Message(L"retry");
  Starting(HomeString);
  ShowOverlayAndGoHome();
  Completed(false);
  Starting(HomeString);
  Completed(false);
  EXPECT_FALSE(OverlayVisible());
  EXPECT_EQ(webView_->Strings.size(), 1u);
}

TEST_F(NavigationHandlers, ShowingTheOverlayWhileItIsUpRepaintsAllOfIt) {
  ShowWindow(ShellWindow, SW_SHOWNOACTIVATE);
  ShowOverlayAndGoHome();
  UpdateWindow(OverlayWindow);  // paints, so nothing is left to repaint
  RECT stale{};
  ASSERT_FALSE(GetUpdateRect(OverlayWindow, &stale, FALSE));
  ShowOverlayAndGoHome();  // same place, same size, already shown
  RECT update{};
  ASSERT_TRUE(GetUpdateRect(OverlayWindow, &update, FALSE));
  EXPECT_EQ(update.left, 0);
  EXPECT_EQ(update.top, 0);
  EXPECT_EQ(update.right, ShellClient().right);
  EXPECT_EQ(update.bottom, ShellClient().bottom);
}

TEST_F(NavigationHandlers, AfterARedirectedLoadTheNextHomeLoadIsCoveredAndItsFailureShown) {
  OnOwnPage();
  Message(L"startGame");
  Starting(HomeString);
  Starting(L"https://login.elsewhere.example/");
  Completed(true);
  ASSERT_FALSE(OverlayVisible());
  ShowOverlayAndGoHome();
  EXPECT_TRUE(OverlayVisible());
  Starting(HomeString);
  Completed(false);
  EXPECT_FALSE(OverlayVisible());
  ASSERT_EQ(webView_->Strings.size(), 1u) << "the failure of the second load is not mistaken for a superseded one";
  EXPECT_EQ(PendingHomeNavigations, 0);
}

TEST_F(NavigationHandlers, ARefusedNavigateLeavesTheDecisionToTheLoadStillUnderWay) {
  OnOwnPage();
  Message(L"startGame");
  Starting(HomeString);
  webView_->NavigateResult = E_FAIL;
  ShowOverlayAndGoHome();
  EXPECT_TRUE(OverlayVisible());
  EXPECT_TRUE(webView_->Strings.empty());
  Completed(true);
  EXPECT_FALSE(OverlayVisible());
  EXPECT_TRUE(webView_->Strings.empty());
  EXPECT_EQ(PendingHomeNavigations, 0);
}

TEST_F(NavigationHandlers, ARefusedNavigateDoesNotLeaveTheOverlayUp) {
  OnOwnPage();
  webView_->NavigateResult = E_FAIL;
  Message(L"startGame");
  EXPECT_FALSE(OverlayVisible());
  EXPECT_EQ(webView_->Strings.size(), 1u);
  EXPECT_EQ(PendingHomeNavigations, 0);
}

}  // namespace
}  // namespace quarvelin::testing
