/*
 * Tests the shell's navigation and web-message handlers against a fake web view, driving each
 * handler through small helpers that expect S_OK and then checking what the fake recorded
 * (Navigations, Strings, RefusedStrings), the overlay window, the debugger lines and the shared
 * flags OwnPageState, IsHomeNavigation and PendingHomeNavigations. A short step language replays
 * how the posting document came to be shown, so that startGame and retry can be checked against
 * their origin: the shell's own page takes one command, the game's origin takes each, and
 * everything else is ignored with one debugger line. Further cases cover refused pages, failed,
 * redirected, superseded and refused home loads, and overlay repainting.
 */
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

// Every URL the cases build starts from this wide copy of HomeUrl, so the expectations follow
// whatever HomeUrl holds.
const std::wstring HomeString(HomeUrl);
// HomeUrl's host and port ("play.quarvelin.example", "play.example:8443").
const std::wstring HomeAuthority = HomeString.substr(HomeString.find(L"://") + 3);
// Everything before the first ':' of the authority, so "play.example:8443" gives "play.example";
// with no port, find returns npos and substr keeps the whole authority.
const std::wstring HomeHost = HomeAuthority.substr(0, HomeAuthority.find(L':'));
// A port HomeUrl does not name.
const std::wstring OtherPort = HomeAuthority.find(L":8443") == std::wstring::npos ? L"8443" : L"8444";

std::wstring UpperCased(std::wstring text) {
  for (auto& c : text) c = static_cast<wchar_t>(towupper(c));
  return text;
}

// Shared fixture whose helpers build fake event arguments and feed them to the real handlers, each
// expecting S_OK whatever the arguments hold.
class NavigationHandlers : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    KeepFakeWebView();
  }

  // uri nullopt makes the args report no URI; fail makes reading the URI fail.
  void Starting(std::optional<std::wstring> uri, bool fail = false) {
    auto args = MakeComObject<FakeNavigationStartingArgs>(std::move(uri), fail);
    EXPECT_EQ(OnNavigationStarting(webView_.Get(), args.Get()), S_OK);
  }
  // status only matters for failures; the default is the runtime's unknown status.
  void Completed(bool isSuccess, bool fail = false,
                 COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN) {
    auto args = MakeComObject<FakeNavigationCompletedArgs>(isSuccess, fail, status);
    EXPECT_EQ(OnNavigationCompleted(webView_.Get(), args.Get()), S_OK);
  }
  // message nullopt stands for a non-string post, nullString for a null string; the default source
  // about:blank is the document the shell's own pages show as.
  void Message(std::optional<std::wstring> message, bool nullString = false,
               std::optional<std::wstring> source = std::wstring(L"about:blank")) {
    auto args = MakeComObject<FakeWebMessageArgs>(std::move(message), nullString, std::move(source));
    EXPECT_EQ(OnWebMessageReceived(webView_.Get(), args.Get()), S_OK);
  }
  // The shell has handed one of its pages to the web view, and that page's
  // navigation has started: its commands count.
  void OnOwnPage() {
    // Requested only marks the page as handed over; the start of about:blank must turn it into
    // Current, which the assertion checks before any command is sent.
    OwnPageState = OwnPage::Requested;
    Starting(L"about:blank");
    ASSERT_EQ(OwnPageState, OwnPage::Current);
  }
};

// IsHome is the value IsHomeNavigation must hold after the navigation start.
struct StartingCase {
  const char* Name;
  std::optional<std::wstring> Uri;
  bool FailGetUri;
  bool IsHome;
};

class NavigationStartingCases : public NavigationHandlers, public ::testing::WithParamInterface<StartingCase> {};

TEST_P(NavigationStartingCases, RewritesIsHomeNavigationFromTheUri) {
  // The flag is first set to the opposite of the expected value, so the check proves the start
  // writes it rather than leaving it as it was.
  IsHomeNavigation = !GetParam().IsHome;
  Starting(GetParam().Uri, GetParam().FailGetUri);
  EXPECT_EQ(IsHomeNavigation, GetParam().IsHome);
  // A navigation start alone never makes the shell navigate.
  EXPECT_TRUE(webView_->Navigations.empty());
}

// Only a path under the home origin and the bare origin count as home; failed_get_uri carries
// HomeString to show that a failed read counts as not home even when the URI would match.
INSTANTIATE_TEST_SUITE_P(
    Uris, NavigationStartingCases,
    ::testing::Values(StartingCase{"home_path", HomeString + L"/lobby", false, true},
                      StartingCase{"home_origin", HomeString, false, true},
                      StartingCase{"absent_uri", std::nullopt, false, false},
                      StartingCase{"failed_get_uri", HomeString, true, false},
                      StartingCase{"empty_uri", std::wstring(), false, false},
                      StartingCase{"embedded_page", L"about:blank", false, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// A command from the shell's own page raises the overlay over the whole client area and loads
// HomeString exactly once.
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
  // GW_CHILD gives the child at the top of the Z order.
  EXPECT_EQ(GetWindow(ShellWindow, GW_CHILD), OverlayWindow) << "the overlay is the topmost child";
  ASSERT_EQ(webView_->Navigations.size(), 1u);
  EXPECT_EQ(webView_->Navigations[0], HomeString);
  EXPECT_FALSE(IsHomeNavigation) << "set by the navigation start, not here";
}

// The vector comparison checks both the count (one) and the URL.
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
  // Kind is one of the letters above; unknown letters are skipped by Run.
  char Kind;
  // Read only by 's'.
  std::wstring Uri;
};

// The game loaded from the start-up page's "startGame".
const std::vector<Step> GameLoaded{{'o', L""}, {'m', L""}, {'s', HomeString}, {'c', L""}};

// Each case replays Steps, then posts from Source and expects From in the debugger text.
struct ForeignCase {
  const char* Name;
  std::vector<Step> Steps;
  std::optional<std::wstring> Source;  // the posting document; nullopt: the runtime gives none
  std::wstring From;                   // where the ignored command is said to come from
};

// Replays steps in order through the fixture helpers; 'r' sets the state directly with no
// navigation start, and 'm' always posts from about:blank.
class DocumentSteps : public NavigationHandlers {
 public:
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

class CommandsFromOtherDocuments : public DocumentSteps, public ::testing::WithParamInterface<ForeignCase> {};

// A page the shell did not show, on another origin, that posts the commands
// in a loop must not reload the game under the overlay again and again.
TEST_P(CommandsFromOtherDocuments, AreIgnoredWithOneDebuggerLineEach) {
  // Counts and overlay state are taken after the replay, so only the 40 posts below must leave
  // them unchanged.
  Run(GetParam().Steps);
  const size_t navigations = webView_->Navigations.size();
  const size_t pages = webView_->Strings.size();
  const bool overlay = OverlayVisible();
  // Made after the replay, so its lines from the set-up steps are not among the expected ones.
  DebugOutputProbe debugger;
  // 20 rounds of both commands: exactly 40 lines are expected, one per post, alternating startGame
  // and retry.
  for (int i = 0; i < 20; ++i) {
    Message(L"startGame", false, GetParam().Source);
    Message(L"retry", false, GetParam().Source);
  }
  EXPECT_EQ(webView_->Navigations.size(), navigations);
  EXPECT_EQ(webView_->Strings.size(), pages);
  EXPECT_EQ(OverlayVisible(), overlay);
  // The debugger text is compared as UTF-8 bytes.
  const std::string from = WideToUtf8(GetParam().From);
  const std::string rest = ": only the shell's own pages and the game's own origin may ask for the game\n";
  std::vector<std::string> expected;
  for (int i = 0; i < 20; ++i) {
    expected.push_back("Quarvelin: ignored \"startGame\" from " + from + rest);
    expected.push_back("Quarvelin: ignored \"retry\" from " + from + rest);
  }
  EXPECT_EQ(debugger.Texts(), expected);
}

// Without a source the text names the document by the latest navigation's URI, or as one the shell
// did not show; the look-alike cases show that scheme, host and port are compared exactly, so a
// host suffix or prefix, user information ahead of another host, http, another port or a data URI
// holding HomeString are all refused.
INSTANTIATE_TEST_SUITE_P(
    Documents, CommandsFromOtherDocuments,
    ::testing::Values(
        ForeignCase{"before_any_page", {}, std::nullopt, L"a document the shell did not show"},
        ForeignCase{"a_page_the_home_load_was_redirected_to",
                    {{'o', L""}, {'m', L""}, {'s', HomeString}, {'s', L"https://ads.elsewhere.example/"}, {'c', L""}},
                    L"https://ads.elsewhere.example/", L"https://ads.elsewhere.example/"},
        ForeignCase{"a_page_that_replaced_the_start_up_page",
                    {{'o', L""}, {'s', L"https://elsewhere.example/"}, {'f', L""}}, L"https://elsewhere.example/",
                    L"https://elsewhere.example/"},
        ForeignCase{"the_own_page_once_its_command_was_taken", {{'o', L""}, {'m', L""}}, L"about:blank",
                    L"about:blank"},
        ForeignCase{"no_source_said_where_from_by_the_latest_navigation",
                    {{'o', L""}, {'s', L"https://elsewhere.example/x"}}, std::nullopt, L"https://elsewhere.example/x"},
        // Documents the game's load may end on, posting as if they were the game.
        ForeignCase{"a_look_alike_host", GameLoaded, L"https://" + HomeHost + L".evil.test/",
                    L"https://" + HomeHost + L".evil.test/"},
        ForeignCase{"a_host_ending_in_the_home_host", GameLoaded, L"https://evil" + HomeHost + L"/",
                    L"https://evil" + HomeHost + L"/"},
        ForeignCase{"user_information_naming_the_home_host", GameLoaded,
                    L"https://" + HomeAuthority + L"@evil.test/", L"https://" + HomeAuthority + L"@evil.test/"},
        ForeignCase{"the_home_host_over_http", GameLoaded, L"http://" + HomeAuthority + L"/",
                    L"http://" + HomeAuthority + L"/"},
        ForeignCase{"the_home_host_on_another_port", GameLoaded, L"https://" + HomeHost + L":" + OtherPort + L"/",
                    L"https://" + HomeHost + L":" + OtherPort + L"/"},
        ForeignCase{"another_origin", GameLoaded, L"https://elsewhere.example/", L"https://elsewhere.example/"},
        ForeignCase{"the_game_itself_in_a_data_uri", GameLoaded, L"data:text/html," + HomeString,
                    L"data:text/html," + HomeString}),
    [](const auto& info) { return std::string(info.param.Name); });

// Source is a document URL that must count as the game's origin.
struct GameSourceCase {
  const char* Name;
  std::wstring Source;
};

class CommandsFromTheGamesOrigin : public DocumentSteps, public ::testing::WithParamInterface<GameSourceCase> {};

// The game may ask for itself again (after updating its assets, having lost
// its session): under the overlay, one home load, and the game once more.
TEST_P(CommandsFromTheGamesOrigin, ReloadTheGameUnderTheOverlayEachTime) {
  // GameLoaded leaves exactly one navigation and the overlay down, the base the later counts build
  // on.
  Run(GameLoaded);
  ASSERT_FALSE(OverlayVisible());
  ASSERT_EQ(webView_->Navigations.size(), 1u);
  DebugOutputProbe debugger;
  Message(L"startGame", false, GetParam().Source);
  EXPECT_TRUE(OverlayVisible());
  // A second HomeString navigation, under the overlay.
  EXPECT_EQ(webView_->Navigations, (std::vector<std::wstring>{HomeString, HomeString}));
  Starting(HomeString);
  Completed(true);
  EXPECT_FALSE(OverlayVisible());
  // The reload's success shows no shell page.
  EXPECT_TRUE(webView_->Strings.empty());
  // The game's page keeps its commands: each one acts.
  Message(L"retry", false, GetParam().Source);
  EXPECT_TRUE(OverlayVisible());
  EXPECT_EQ(webView_->Navigations.size(), 3u);
  // Accepted commands write no debugger lines.
  EXPECT_TRUE(debugger.Texts().empty());
}

// The origin matches with any path, query or fragment, no path, upper case, user information
// before the home host, and the default 443 written out; when HomeUrl already names a port the
// written-out case falls back to HomeString + "/".
INSTANTIATE_TEST_SUITE_P(
    Sources, CommandsFromTheGamesOrigin,
    ::testing::Values(GameSourceCase{"the_game_page", HomeString + L"/"},
                      GameSourceCase{"a_page_of_the_game_with_query_and_fragment", HomeString + L"/play?x=1#top"},
                      GameSourceCase{"the_origin_without_a_path", HomeString},
                      GameSourceCase{"upper_case_scheme_and_host", UpperCased(HomeString) + L"/lobby"},
                      GameSourceCase{"the_default_port_written_out",
                                     HomeAuthority.find(L':') == std::wstring::npos ? HomeString + L":443/"
                                                                                     : HomeString + L"/"},
                      GameSourceCase{"user_information_before_the_home_host",
                                     L"https://player@" + HomeAuthority + L"/"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The own page is only handed over and a game page's start arrives first: a post from that page
// still counts as from the game's origin.
TEST_F(DocumentSteps, AGamePageShownBeforeTheOwnPageStartedMayStillAskForTheGame) {
  OwnPageState = OwnPage::Requested;
  Starting(HomeString + L"/lobby");
  Message(L"startGame", false, HomeString + L"/lobby");
  EXPECT_TRUE(OverlayVisible());
  EXPECT_EQ(webView_->Navigations, std::vector<std::wstring>{HomeString});
}

// The second post from about:blank is ignored, so one navigation; the two posts from the game's
// page each act, bringing the count from 1 to 3.
TEST_F(DocumentSteps, TheShellsOwnPageStillTakesOneCommandWhileTheGamesPageTakesEach) {
  OnOwnPage();
  Message(L"startGame");
  Message(L"startGame");  // the own page again: its command was taken
  EXPECT_EQ(webView_->Navigations.size(), 1u);
  Starting(HomeString);
  Completed(true);
  Message(L"startGame", false, HomeString + L"/");
  Message(L"startGame", false, HomeString + L"/");
  EXPECT_EQ(webView_->Navigations.size(), 3u);
}

// Before any page is shown a retry does nothing; the error page is handed over as Requested, and
// its retry only acts once the about:blank start makes it current, taking navigations from 1 to 2.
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

// Build makes the page from an image directory (empty for the bare page); Show gets the shell to
// display it.
struct RefusedPageCase {
  const char* Name;
  BuiltPage (*Build)(std::wstring_view imageDirectory);
  void (*Show)(DocumentSteps& test);
};

class RefusedPage : public DocumentSteps, public ::testing::WithParamInterface<RefusedPageCase> {
 protected:
  // An image beside the executable, so the page with images and the bare
  // page differ; gone again after the test.
  void SetUp() override {
    // The base set-up runs first, then a file under the icon's name is put beside the executable.
    DocumentSteps::SetUp();
    iconPath_ = ExecutableDirectory() + L"\\" + AppIconFileName;
    // Fails rather than overwrite or later delete a file that was already there.
    ASSERT_EQ(GetFileAttributesW(iconPath_.c_str()), INVALID_FILE_ATTRIBUTES) << "an icon left beside the tests";
    // CREATE_NEW fails if the file appeared meanwhile.
    HANDLE file = CreateFileW(iconPath_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Only the start looks like a PNG; the content is never decoded here.
    const char bytes[] = "\x89PNG not really an icon";
    DWORD written = 0;
    // sizeof minus one leaves out the array's terminating NUL.
    WriteFile(file, bytes, sizeof(bytes) - 1, &written, nullptr);
    CloseHandle(file);
  }
  void TearDown() override {
    // Removes the icon before the base tear-down, so the next test's absence check holds.
    DeleteFileW(iconPath_.c_str());
    DocumentSteps::TearDown();
  }
  std::wstring iconPath_;
};

// A runtime that refuses the page (too large for it, or anything else) gets
// the same page again without its images: a page without pictures beats a
// blank window.
TEST_P(RefusedPage, IsShownAgainWithoutImagesWithOneDebuggerLine) {
  // The fake refuses just the first page it is given.
  webView_->RefuseStrings = 1;
  DebugOutputProbe debugger;
  GetParam().Show(*this);
  // Both versions are built here so the recorded pages can be compared with them.
  const std::wstring withImages = GetParam().Build(ExecutableDirectory()).Html;
  const std::wstring bare = GetParam().Build(std::wstring_view()).Html;
  ASSERT_NE(withImages, bare) << "the icon beside the executable is in the page";
  // The refused page is the one with images, the shown one is bare, and one debugger line names
  // the refusal's HRESULT.
  EXPECT_EQ(webView_->RefusedStrings, std::vector<std::wstring>{withImages});
  ASSERT_EQ(webView_->Strings.size(), 1u);
  EXPECT_EQ(webView_->Strings[0].Html, bare);
  EXPECT_EQ(OwnPageState, OwnPage::Requested) << "the bare page is the shell's own";
  EXPECT_EQ(debugger.Texts(), std::vector<std::string>{"Quarvelin: the web view refused the page (0x80070057); "
                                                       "showing it without images\n"});
}

// The start-up page is shown directly; the error page through a failed home load.
INSTANTIATE_TEST_SUITE_P(
    Pages, RefusedPage,
    ::testing::Values(RefusedPageCase{"start_up_page", &BuildLoaderPage,
                                      [](DocumentSteps&) { EXPECT_EQ(ShowLoaderPage(), S_OK); }},
                      RefusedPageCase{"error_page", &BuildErrorPage,
                                      [](DocumentSteps& test) {
                                        // Own page, its startGame, the home start, then a failed
                                        // completion.
                                        test.Run({{'o', L""}, {'m', L""}, {'s', HomeString}, {'f', L""}});
                                      }}),
    [](const auto& info) { return std::string(info.param.Name); });

// Wrong case, a JSON object, a null string and strings with text after an embedded NUL are all
// ignored, and OwnPageState stays Current because the page's one command is still unused.
TEST_F(NavigationHandlers, OtherMessagesJsonObjectsAndNullStringsAreIgnored) {
  OnOwnPage();
  Message(L"StartGame");
  Message(std::nullopt);  // posted as a JSON object: TryGet fails
  Message(L"retry", /*nullString=*/true);
  // The string form ends at the NUL; the JSON form shows the rest.
  Message(std::wstring(L"startGame\0again", 15));
  // Length 6 is "retry" plus a trailing NUL.
  Message(std::wstring(L"retry\0", 6));
  EXPECT_FALSE(OverlayVisible());
  EXPECT_TRUE(webView_->Navigations.empty());
  EXPECT_EQ(OwnPageState, OwnPage::Current) << "none of them was a command";
}

// A successful home load ends the overlay and adds no shell page.
TEST_F(NavigationHandlers, SuccessfulHomeNavigationHidesTheOverlayAndShowsNothingElse) {
  OnOwnPage();
  Message(L"startGame");
  Starting(HomeString);
  Completed(true);
  EXPECT_FALSE(OverlayVisible());
  EXPECT_TRUE(webView_->Strings.empty());
}

// The fake records the overlay state at the moment each page is handed over, which shows the
// overlay was hidden first.
TEST_F(NavigationHandlers, FailedHomeNavigationHidesTheOverlayBeforeShowingTheErrorPage) {
  OnOwnPage();
  Message(L"startGame");
  Starting(HomeString);
  Completed(false);
  EXPECT_FALSE(OverlayVisible());
  ASSERT_EQ(webView_->Strings.size(), 1u);
  EXPECT_FALSE(webView_->Strings[0].OverlayVisible) << "the overlay must be down when the error page is asked for";
  EXPECT_EQ(webView_->Strings[0].Html, BuildErrorPage(ExecutableDirectory()).Html);
  // The failed home load leaves the flag set; only the next navigation start resets it.
  EXPECT_TRUE(IsHomeNavigation) << "left for the error page's own navigation start to reset";
}

// A completion whose success cannot be read is treated as a failure and brings the error page.
TEST_F(NavigationHandlers, AFailedReadOfTheOutcomeCountsAsFailure) {
  OnOwnPage();
  Message(L"startGame");
  Starting(HomeString);
  Completed(true, /*fail=*/true);
  EXPECT_EQ(webView_->Strings.size(), 1u);
}

// With the overlay up by hand, completions of the shell's own page, failed or not, leave the
// overlay, pages and navigations untouched.
TEST_F(NavigationHandlers, TheShellsOwnPageCompletionsChangeNothing) {
  ShowWindow(OverlayWindow, SW_SHOWNA);
  OwnPageState = OwnPage::Requested;
  Starting(L"about:blank");
  Completed(false);
  Completed(true);
  EXPECT_TRUE(OverlayVisible());
  EXPECT_TRUE(webView_->Strings.empty());
  EXPECT_TRUE(webView_->Navigations.empty());
}

// Retrying while still offline shows a second error page: two pages, two navigations, overlay
// down.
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

// A later failed navigation within the game's origin also brings the error page.
TEST_F(NavigationHandlers, GameNavigationFailingLaterShowsTheErrorPage) {
  OnOwnPage();
  Message(L"startGame");
  Starting(HomeString);
  Completed(true);
  Starting(HomeString + L"/match/7");  // the game's own navigation
  Completed(false);
  EXPECT_EQ(webView_->Strings.size(), 1u);
}

// A successful navigation away from the game shows nothing and starts no navigation.
TEST_F(NavigationHandlers, GameNavigatingToAnotherOriginChangesNothing) {
  OnOwnPage();
  Message(L"startGame");
  Starting(HomeString);
  Completed(true);
  Starting(L"https://elsewhere.example/");
  Completed(true);
  EXPECT_TRUE(webView_->Strings.empty());
  EXPECT_EQ(webView_->Navigations.size(), 1u);
}

// ShowsErrorPage tells whether a failure with Status brings the shell's error page.
struct LeavingCase {
  const char* Name;
  COREWEBVIEW2_WEB_ERROR_STATUS Status;
  bool ShowsErrorPage;
};

class GameLeavingForAHostThatFails : public NavigationHandlers, public ::testing::WithParamInterface<LeavingCase> {};

// The runtime's own error page has no way back to the game (no accelerators,
// no context menu): the shell's replaces it, and its "Try again" goes home.
TEST_P(GameLeavingForAHostThatFails, ShowsTheErrorPageUnlessTheNavigationWasCancelled) {
  OnOwnPage();
  Message(L"startGame");
  Starting(HomeString);
  Completed(true);
  Starting(L"https://unreachable.invalid/");
  Completed(false, false, GetParam().Status);
  // A cancelled navigation ends the case with no page shown.
  if (!GetParam().ShowsErrorPage) {
    EXPECT_TRUE(webView_->Strings.empty());
    return;
  }
  ASSERT_EQ(webView_->Strings.size(), 1u);
  EXPECT_EQ(webView_->Strings[0].Html, BuildErrorPage(ExecutableDirectory()).Html);
  EXPECT_FALSE(webView_->Strings[0].OverlayVisible);
  Starting(L"about:blank");  // the error page
  Completed(true);
  Message(L"retry");
  EXPECT_TRUE(OverlayVisible());
  ASSERT_EQ(webView_->Navigations.size(), 2u);
  EXPECT_EQ(webView_->Navigations[1], HomeString);
  Starting(HomeString);
  Completed(true);
  EXPECT_FALSE(OverlayVisible());
  EXPECT_EQ(webView_->Strings.size(), 1u);
}

// Named failures and the unknown status show the error page; only a cancellation does not.
INSTANTIATE_TEST_SUITE_P(
    Statuses, GameLeavingForAHostThatFails,
    ::testing::Values(LeavingCase{"host_not_resolved", COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED, true},
                      LeavingCase{"cannot_connect", COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT, true},
                      LeavingCase{"no_reason_given", COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, true},
                      LeavingCase{"cancelled", COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// A start elsewhere right after the home start is the same load redirected, so its completion
// still ends the overlay.
TEST_F(NavigationHandlers, HomeNavigationRedirectedAwayStillTakesTheOverlayDown) {
  OnOwnPage();
  Message(L"startGame");
  Starting(HomeString);
  Starting(L"https://login.elsewhere.example/");  // the redirect's start
  Completed(true);
  EXPECT_FALSE(OverlayVisible());
  EXPECT_TRUE(webView_->Strings.empty());
}

// A redirected home load that fails gets the error page, with the overlay already down.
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

// The first home load is superseded by a second; its failed completion leaves the overlay up and
// no error page, and after the second succeeds the pending count is back to zero.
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

// Both home loads fail: only the latest failure shows the error page, once.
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

// The shell window must be shown for the overlay to have anything to paint.
TEST_F(NavigationHandlers, ShowingTheOverlayWhileItIsUpRepaintsAllOfIt) {
  ShowWindow(ShellWindow, SW_SHOWNOACTIVATE);
  ShowOverlayAndGoHome();
  // UpdateWindow paints now, so the following check finds no pending update region.
  UpdateWindow(OverlayWindow);  // paints, so nothing is left to repaint
  RECT stale{};
  ASSERT_FALSE(GetUpdateRect(OverlayWindow, &stale, FALSE));
  // Showing it again unchanged must still mark the whole client area for repainting.
  ShowOverlayAndGoHome();  // same place, same size, already shown
  RECT update{};
  ASSERT_TRUE(GetUpdateRect(OverlayWindow, &update, FALSE));
  EXPECT_EQ(update.left, 0);
  EXPECT_EQ(update.top, 0);
  EXPECT_EQ(update.right, ShellClient().right);
  EXPECT_EQ(update.bottom, ShellClient().bottom);
}

// A redirected load must leave no pending state behind, so the next home load's failure is shown
// rather than taken for a superseded load.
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

// Navigate fails while a home load is under way: the overlay stays up, no error page is shown, and
// the earlier load's completion decides, leaving the pending count at zero.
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

// Navigate fails with no load under way: the overlay comes down, the error page is shown and
// nothing stays pending.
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
