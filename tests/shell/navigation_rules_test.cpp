#include "host/navigation_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "config/app_constants.h"

namespace quarvelin {
namespace {

std::wstring Home(std::wstring_view suffix = L"") { return std::wstring(HomeUrl) + std::wstring(suffix); }

std::wstring UpperCased(std::wstring text) {
  for (auto& c : text) c = static_cast<wchar_t>(towupper(c));
  return text;
}

struct UriCase {
  const char* Name;
  std::wstring Uri;
  bool IsHome;
};

class HomeUriRule : public ::testing::TestWithParam<UriCase> {};

TEST_P(HomeUriRule, IsAPlainCaseSensitivePrefixTest) { EXPECT_EQ(IsHomeUri(GetParam().Uri), GetParam().IsHome); }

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

struct MessageCase {
  const char* Name;
  std::wstring Message;
  bool Starts;
};

class MessageRule : public ::testing::TestWithParam<MessageCase> {};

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

class CommandRule : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandRule, NeedsTheWordAndItsJsonToAgree) {
  EXPECT_EQ(IsPageCommand(GetParam().Message, GetParam().Json), GetParam().IsCommand);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandRule,
    ::testing::Values(CommandCase{"start_game", L"startGame", L"\"startGame\"", true},
                      CommandCase{"retry", L"retry", L"\"retry\"", true},
                      CommandCase{"hidden_text_after_a_nul", L"startGame", L"\"startGame\\u0000more\"", false},
                      CommandCase{"a_trailing_nul", L"retry", L"\"retry\\u0000\"", false},
                      CommandCase{"no_json_form", L"startGame", L"", false},
                      CommandCase{"another_word", L"stop", L"\"stop\"", false}),
    [](const auto& info) { return std::string(info.param.Name); });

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

INSTANTIATE_TEST_SUITE_P(
    Completions, CompletionRule,
    ::testing::Values(
        // {IsSuccess, IsHomeNavigation, Pending} -> {HideOverlay, ShowErrorPage, Pending}
        CompletionCase{"embedded_page_success", {true, false, 0}, {false, false, 0}},
        CompletionCase{"embedded_page_failure", {false, false, 0}, {false, false, 0}},
        CompletionCase{"game_navigation_success", {true, true, 0}, {true, false, 0}},
        CompletionCase{"game_navigation_failure", {false, true, 0}, {true, true, 0}},
        CompletionCase{"covered_home_success", {true, true, 1}, {true, false, 0}},
        CompletionCase{"covered_home_failure", {false, true, 1}, {true, true, 0}},
        CompletionCase{"covered_redirected_away_success", {true, false, 1}, {true, false, 0}},
        CompletionCase{"covered_redirected_away_failure", {false, false, 1}, {true, true, 0}},
        CompletionCase{"superseded_failure", {false, true, 2}, {false, false, 1}},
        CompletionCase{"superseded_of_three", {false, true, 3}, {false, false, 2}}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace quarvelin
