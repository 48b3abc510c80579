/*
 * Checks the pure decision functions the shell uses on web view events: which addresses count as
 * home, how an address reduces to an origin, which page messages start the game, how the
 * handed-over page is tracked, and what a finished navigation or a failed process leads to. Each
 * rule is a parameterised suite with one case per input, and a lambda names each case after its
 * Name field. No window or web view is involved; every case calls one function and compares its
 * result.
 */
#include "host/navigation_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "config/app_constants.h"

namespace quarvelin {
namespace {

// With the default empty suffix this is exactly HomeUrl; any suffix is appended as is, so
// Home(L"/play") is HomeUrl followed by "/play".
std::wstring Home(std::wstring_view suffix = L"") { return std::wstring(HomeUrl) + std::wstring(suffix); }

// towupper is applied to each wchar_t in turn, so ASCII letters become capitals and digits and
// punctuation stay as they are; the whole address changes case, scheme included.
std::wstring UpperCased(std::wstring text) {
  for (auto& c : text) c = static_cast<wchar_t>(towupper(c));
  return text;
}

// Name is returned by the naming lambda as the case's test name, so it may hold only letters,
// digits and underscores.
struct UriCase {
  const char* Name;
  std::wstring Uri;
  bool IsHome;
};

class HomeUriRule : public ::testing::TestWithParam<UriCase> {};

// IsHomeUri compares characters one by one with no parsing, so an address passes only if it begins
// with HomeUrl exactly.
TEST_P(HomeUriRule, IsAPlainCaseSensitivePrefixTest) { EXPECT_EQ(IsHomeUri(GetParam().Uri), GetParam().IsHome); }

// A different host passes when HomeUrl's characters happen to be its first ones, and an address
// one character short fails. Replacing the first five characters with "http" gives the same
// address over http when HomeUrl starts with "https".
INSTANTIATE_TEST_SUITE_P(
    Uris, HomeUriRule,
    ::testing::Values(UriCase{"origin_itself", Home(), true}, UriCase{"path_and_query", Home(L"/play?x=1#top"), true},
                      UriCase{"another_host_with_the_same_first_characters", Home(L".attacker.example/"), true},
                      UriCase{"other_letter_case", UpperCased(Home(L"/")), false},
                      UriCase{"one_character_shorter", Home().substr(0, HomeUrl.size() - 1), false},
                      UriCase{"empty", L"", false},
                      UriCase{"embedded_page", L"about:blank", false},
                      UriCase{"http_instead_of_https", L"http" + Home().substr(5), false}),
    [](const auto& info) { return std::string(info.param.Name); });

// An empty Origin means OriginOf refuses the address and returns an empty string.
struct OriginCase {
  const char* Name;
  std::wstring Uri;
  std::wstring Origin;
};

class OriginRule : public ::testing::TestWithParam<OriginCase> {};

// The origin is the scheme, host and port only, with path, query and fragment dropped.
TEST_P(OriginRule, IsSchemeHostAndPortInTheFormABrowserRequests) { EXPECT_EQ(OriginOf(GetParam().Uri), GetParam().Origin); }

INSTANTIATE_TEST_SUITE_P(
    Uris, OriginRule,
    ::testing::Values(
        OriginCase{"path_query_fragment", L"https://play.example/a/b?c=d#e", L"https://play.example"},
        OriginCase{"no_path", L"https://play.example", L"https://play.example"},
        OriginCase{"query_right_after_the_host", L"https://play.example?x=1", L"https://play.example"},
        OriginCase{"upper_case", L"HTTPS://Play.EXAMPLE/Lobby", L"https://play.example"},
        OriginCase{"default_https_port", L"https://play.example:443/", L"https://play.example"},
        OriginCase{"default_http_port", L"http://play.example:80/", L"http://play.example"},
        OriginCase{"https_on_port_80", L"https://play.example:80/", L"https://play.example:80"},
        OriginCase{"another_port", L"https://play.example:8443/x", L"https://play.example:8443"},
        OriginCase{"port_with_leading_zeros", L"https://play.example:0443/", L"https://play.example"},
        OriginCase{"empty_port", L"https://play.example:/", L"https://play.example"},
        OriginCase{"user_information", L"https://play.example:1@evil.test/", L"https://evil.test"},
        OriginCase{"backslash_ends_the_host", L"https://evil.test\\@play.example/", L"https://evil.test"},
        OriginCase{"ipv6_host_and_port", L"https://[::1]:8443/", L"https://[::1]:8443"},
        OriginCase{"ipv6_host", L"https://[::1]/", L"https://[::1]"},
        OriginCase{"port_not_a_number", L"https://play.example:44x/", L""},
        OriginCase{"port_above_the_highest", L"https://play.example:65536/", L""},
        OriginCase{"no_host", L"https:///path", L""},
        OriginCase{"no_authority", L"https:play.example", L""},
        OriginCase{"embedded_page", L"about:blank", L""},
        OriginCase{"data_uri", L"data:text/html,https://play.example", L""},
        OriginCase{"file", L"file:///C:/game/index.html", L""},
        OriginCase{"empty", L"", L""}),
    [](const auto& info) { return std::string(info.param.Name); });

struct HomeOriginCase {
  const char* Name;
  std::wstring Uri;
  bool IsHome;
};

class HomeOriginRule : public ::testing::TestWithParam<HomeOriginCase> {};

// IsHomeOrigin compares OriginOf of the address with the origin of HomeUrl, so any path on the
// game's origin passes.
TEST_P(HomeOriginRule, IsExactlyHomeUrlsOrigin) { EXPECT_EQ(IsHomeOrigin(GetParam().Uri), GetParam().IsHome); }

// Unlike IsHomeUri, letter case no longer matters, because both sides are lowered. A look-alike
// host and an explicit port of 8444 both change the origin and fail.
INSTANTIATE_TEST_SUITE_P(
    Uris, HomeOriginRule,
    ::testing::Values(HomeOriginCase{"a_page_of_the_game", Home(L"/play?x=1#top"), true},
                      HomeOriginCase{"the_origin_itself", Home(), true},
                      HomeOriginCase{"other_letter_case", UpperCased(Home(L"/")), true},
                      HomeOriginCase{"a_look_alike_host", Home(L".evil.test/"), false},
                      HomeOriginCase{"one_character_shorter", Home().substr(0, HomeUrl.size() - 1) + L"/", false},
                      HomeOriginCase{"another_port", Home(L":8444/"), false},
                      HomeOriginCase{"http_instead_of_https", L"http" + Home(L"/").substr(5), false},
                      HomeOriginCase{"embedded_page", L"about:blank", false},
                      HomeOriginCase{"empty", L"", false}),
    [](const auto& info) { return std::string(info.param.Name); });

struct MessageCase {
  const char* Name;
  std::wstring Message;
  bool Starts;
};

class MessageRule : public ::testing::TestWithParam<MessageCase> {};

// The message must equal startGame or retry in full; there is no trimming, case folding or JSON
// unquoting.
TEST_P(MessageRule, AcceptsOnlyTheTwoExactWords) {
  EXPECT_EQ(IsStartGameOrRetry(GetParam().Message), GetParam().Starts);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, MessageRule,
    ::testing::Values(MessageCase{"start_game", L"startGame", true}, MessageCase{"retry", L"retry", true},
                      MessageCase{"capitalised", L"StartGame", false}, MessageCase{"upper_case", L"RETRY", false},
                      MessageCase{"leading_blank", L" startGame", false},
                      MessageCase{"trailing_blank", L"retry ", false},
                      MessageCase{"trailing_line_feed", L"retry\n", false},
                      MessageCase{"json_quoted", L"\"retry\"", false}, MessageCase{"empty", L"", false},
                      MessageCase{"prefix_only", L"start", false}),
    [](const auto& info) { return std::string(info.param.Name); });

struct CommandCase {
  const char* Name;
  std::wstring Message;  // the string form, as TryGetWebMessageAsString gives it
  std::wstring Json;     // the JSON form
  bool IsCommand;
};

// The string form alone can look right while the JSON form carries more after a NUL, so both must
// name the same word.
class CommandRule : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandRule, NeedsTheWordAndItsJsonToAgree) {
  EXPECT_EQ(IsPageCommand(GetParam().Message, GetParam().Json), GetParam().IsCommand);
}

// In hidden_text_after_a_nul the string form stops at the NUL and reads startGame, but the JSON
// form shows more text, so the command is refused. An empty JSON form is refused too, and stop is
// not one of the two words.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandRule,
    ::testing::Values(CommandCase{"start_game", L"startGame", L"\"startGame\"", true},
                      CommandCase{"retry", L"retry", L"\"retry\"", true},
                      CommandCase{"hidden_text_after_a_nul", L"startGame", L"\"startGame\\u0000more\"", false},
                      CommandCase{"a_trailing_nul", L"retry", L"\"retry\\u0000\"", false},
                      CommandCase{"no_json_form", L"startGame", L"", false},
                      CommandCase{"another_word", L"stop", L"\"stop\"", false}),
    [](const auto& info) { return std::string(info.param.Name); });

// Before is the OwnPage state when a navigation starts, and After is the state
// OwnPageAfterNavigationStarting should return.
struct OwnPageCase {
  const char* Name;
  OwnPage Before;
  std::wstring Uri;
  OwnPage After;
};

class OwnPageRule : public ::testing::TestWithParam<OwnPageCase> {};

TEST_P(OwnPageRule, FollowsTheNavigationStarts) {
  EXPECT_EQ(OwnPageAfterNavigationStarting(GetParam().Before, GetParam().Uri), GetParam().After);
}

// A Requested page becomes Current when a non-home navigation starts; a home start leaves it
// Requested. Any start while Current drops it to None, and None stays None.
INSTANTIATE_TEST_SUITE_P(
    Starts, OwnPageRule,
    ::testing::Values(OwnPageCase{"the_handed_over_page_starts", OwnPage::Requested, L"about:blank", OwnPage::Current},
                      OwnPageCase{"a_home_start_is_never_the_page", OwnPage::Requested, Home(L"/"), OwnPage::Requested},
                      OwnPageCase{"any_start_replaces_the_page", OwnPage::Current, L"about:blank", OwnPage::None},
                      OwnPageCase{"the_game_replaces_the_page", OwnPage::Current, Home(), OwnPage::None},
                      OwnPageCase{"nothing_handed_over", OwnPage::None, L"about:blank", OwnPage::None}),
    [](const auto& info) { return std::string(info.param.Name); });

struct CompletionCase {
  const char* Name;
  CompletionInput Input;
  CompletionAction Action;
};

class CompletionRule : public ::testing::TestWithParam<CompletionCase> {};

TEST_P(CompletionRule, DecidesOverlayAndErrorPage) {
  EXPECT_EQ(DecideOnNavigationCompleted(GetParam().Input), GetParam().Action);
}

// Omitted trailing fields take their defaults. With no pending home loads, the own page never
// hides the overlay or shows an error; a failure elsewhere does both, and a cancel does neither.
// With Pending 1, the count reaches 0 and the overlay goes whatever the address, and a failure
// also shows the error page. With Pending 2 the count only drops to 1, so the superseded load
// neither hides nor shows anything.
INSTANTIATE_TEST_SUITE_P(
    Completions, CompletionRule,
    ::testing::Values(
        // {IsSuccess, IsHomeNavigation, Pending, IsCanceled, IsOwnPage}
        //   -> {HideOverlay, ShowErrorPage, Pending}
        CompletionCase{"own_page_success", {true, false, 0, false, true}, {false, false, 0}},
        CompletionCase{"own_page_failure", {false, false, 0, false, true}, {false, false, 0}},
        CompletionCase{"elsewhere_success", {true, false, 0}, {false, false, 0}},
        CompletionCase{"elsewhere_failure", {false, false, 0}, {true, true, 0}},
        CompletionCase{"elsewhere_cancelled", {false, false, 0, true, false}, {false, false, 0}},
        CompletionCase{"game_navigation_success", {true, true, 0}, {true, false, 0}},
        CompletionCase{"game_navigation_failure", {false, true, 0}, {true, true, 0}},
        CompletionCase{"covered_home_success", {true, true, 1}, {true, false, 0}},
        CompletionCase{"covered_home_failure", {false, true, 1}, {true, true, 0}},
        CompletionCase{"covered_redirected_away_success", {true, false, 1}, {true, false, 0}},
        CompletionCase{"covered_redirected_away_failure", {false, false, 1}, {true, true, 0}},
        CompletionCase{"superseded_failure", {false, true, 2}, {false, false, 1}},
        CompletionCase{"superseded_of_three", {false, true, 3}, {false, false, 2}}),
    [](const auto& info) { return std::string(info.param.Name); });

struct ProcessFailureCase {
  const char* Name;
  COREWEBVIEW2_PROCESS_FAILED_KIND Kind;
  ProcessFailureAction Action;
};

class ProcessFailureRule : public ::testing::TestWithParam<ProcessFailureCase> {};

// Only the browser process exiting restarts the web view; renderer exits and hangs show the error
// page.
TEST_P(ProcessFailureRule, DecidesByWhichProcessFailed) {
  EXPECT_EQ(DecideOnProcessFailed(GetParam().Kind), GetParam().Action);
}

// Utility, helper, GPU, plugin and unknown kinds are only noted. The out-of-range value 42 is
// noted as well, so a kind the switch does not know falls to the same quiet branch.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ProcessFailureRule,
    ::testing::Values(
        ProcessFailureCase{"browser", COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED,
                           ProcessFailureAction::RestartWebView},
        ProcessFailureCase{"renderer", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
                           ProcessFailureAction::ShowErrorPage},
        ProcessFailureCase{"renderer_unresponsive", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE,
                           ProcessFailureAction::ShowErrorPage},
        ProcessFailureCase{"frame_renderer", COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED,
                           ProcessFailureAction::ShowErrorPage},
        ProcessFailureCase{"utility", COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED,
                           ProcessFailureAction::NoteOnly},
        ProcessFailureCase{"sandbox_helper", COREWEBVIEW2_PROCESS_FAILED_KIND_SANDBOX_HELPER_PROCESS_EXITED,
                           ProcessFailureAction::NoteOnly},
        ProcessFailureCase{"gpu", COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED, ProcessFailureAction::NoteOnly},
        ProcessFailureCase{"ppapi_plugin", COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_PLUGIN_PROCESS_EXITED,
                           ProcessFailureAction::NoteOnly},
        ProcessFailureCase{"ppapi_broker", COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_BROKER_PROCESS_EXITED,
                           ProcessFailureAction::NoteOnly},
        ProcessFailureCase{"unknown", COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED,
                           ProcessFailureAction::NoteOnly},
        ProcessFailureCase{"a_kind_added_later", static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(42),
                           ProcessFailureAction::NoteOnly}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace quarvelin
