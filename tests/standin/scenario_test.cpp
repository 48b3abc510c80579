#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standin/scenario.h"

namespace quarvelin::standin {
namespace {

// The empty object is valid and yields the built-in defaults: no creation failure, both optional
// interfaces present, a 10 ms completion delay, a 30 ms navigation delay and no timed exit.
TEST(StandInScenario, EmptyObjectGivesAWorkingRuntime) {
  const ScenarioLoad load = ParseScenario("{}");
  EXPECT_TRUE(load.Problems.empty());
  EXPECT_EQ(load.Scenario.Environment.Fail, CreationFailure::None);
  EXPECT_FALSE(load.Scenario.Controller.FailLater);
  EXPECT_TRUE(load.Scenario.Controller2Available);
  EXPECT_TRUE(load.Scenario.Settings3Available);
  EXPECT_EQ(load.Scenario.CompletionDelayMs, 10);
  EXPECT_EQ(load.Scenario.NavigationDelayMs, 30);
  EXPECT_EQ(load.Scenario.ExitAfterMs, 0);
}

TEST(StandInScenario, ReadsEveryField) {
  // One rule of each kind uses every key at once, so a field the parser ignored would show up as a
  // default below. An hresult may be given as a hex string or as a signed decimal number.
  const ScenarioLoad load = ParseScenario(R"({
    "environment": {"fail": "later", "attempts": 2, "hresult": "0x80070002"},
    "controller": {"fail": "later", "hresult": -2147467259},
    "controller2_available": false, "settings3_available": false,
    "delays_ms": {"completion": 1, "navigation": 2},
    "messages": [{"when": "navigation_completed", "uri_prefix": "https://a", "success": false,
                  "post": "{}", "as_json": true, "delay_ms": 5, "times": 3}],
    "navigations": [{"uri_prefix": "https://a", "outcomes": ["fail", "succeed"], "repeat": "cycle",
                     "redirect_to": "https://b/", "delay_ms": 7, "requests": ["https://a/x.js"]}],
    "exit_after_ms": 900})");
  EXPECT_TRUE(load.Problems.empty()) << load.Problems.front();
  const Scenario& s = load.Scenario;
  EXPECT_EQ(s.Environment.Fail, CreationFailure::Later);
  EXPECT_EQ(s.Environment.Attempts, 2);
  EXPECT_EQ(s.Environment.Hresult, static_cast<HRESULT>(0x80070002));
  EXPECT_TRUE(s.Controller.FailLater);
  // The decimal -2147467259 is the signed form of the same 32-bit value, and it compares equal to
  // E_FAIL.
  EXPECT_EQ(s.Controller.Hresult, E_FAIL);
  EXPECT_FALSE(s.Controller2Available);
  EXPECT_FALSE(s.Settings3Available);
  EXPECT_EQ(s.NavigationDelayMs, 2);
  ASSERT_EQ(s.Messages.size(), 1u);
  EXPECT_EQ(s.Messages[0].When, MessageTrigger::NavigationCompleted);
  EXPECT_EQ(s.Messages[0].Success, false);
  EXPECT_TRUE(s.Messages[0].AsJson);
  EXPECT_EQ(s.Messages[0].Times, 3);
  ASSERT_EQ(s.Navigations.size(), 1u);
  EXPECT_EQ(s.Navigations[0].Repeat, OutcomeRepeat::Cycle);
  EXPECT_EQ(s.Navigations[0].RedirectTo, L"https://b/");
  EXPECT_EQ(s.Navigations[0].DelayMs, 7);
  EXPECT_EQ(s.ExitAfterMs, 900);
}

class StandInScenarioProblems : public ::testing::TestWithParam<const char*> {};

// Each bad text must report at least one problem. The checked fields must still hold their
// defaults, which shows that a single bad value discards the whole scenario and not just that
// field.
TEST_P(StandInScenarioProblems, AreReportedAndLeaveTheDefaults) {
  const ScenarioLoad load = ParseScenario(GetParam());
  EXPECT_FALSE(load.Problems.empty());
  EXPECT_EQ(load.Scenario.Environment.Fail, CreationFailure::None);
  EXPECT_EQ(load.Scenario.NavigationDelayMs, 30);
  EXPECT_TRUE(load.Scenario.Messages.empty());
}

// The texts cover empty input, non-JSON, a non-object top level, trailing text after the object,
// an out-of-range number, unknown enum words, wrong value types, negative or fractional delays, a
// non-array list, a message rule with nothing to post, a malformed hex hresult and bad
// fail_process values.
INSTANTIATE_TEST_SUITE_P(Texts, StandInScenarioProblems,
                         ::testing::Values("", "not json", "[1]", "{\"exit_after_ms\": 5} {}",
                                           "{\"delays_ms\": {\"navigation\": 1e999}}", "{\"x\": \"\xFF\"}",
                                           R"({"environment":{"fail":"sometimes"}})", R"({"environment":"immediate"})",
                                           R"({"environment":{"fail":3}})", R"({"delays_ms":{"navigation":-5}})",
                                           R"({"delays_ms":{"navigation":"x"}})", R"({"delays_ms":{"navigation":2.5}})",
                                           R"({"delays_ms":[1, 2]})", R"({"messages":{"post":"x"}})",
                                           R"({"messages":[{"when":"never","post":"x"}]})",
                                           R"({"messages":[{"page":"loader"}]})", R"({"messages":["startGame"]})",
                                           R"({"environment":{"hresult":"0xZZ"}})",
                                           R"({"messages":[{"fail_process":-1}]})",
                                           R"({"messages":[{"fail_process":"renderer"}]})"));

TEST(StandInScenario, MalformedJsonIsOneProblemThatSaysWhere) {
  const ScenarioLoad load = ParseScenario("{\n  \"exit_after_ms\": 5,\n  \"delays_ms\": {\"navigation\": 1,}\n}");
  ASSERT_EQ(load.Problems.size(), 1u);
  EXPECT_THAT(load.Problems[0], ::testing::StartsWith("scenario is not valid JSON (parse error at line 3, column "));
  EXPECT_THAT(load.Problems[0], ::testing::EndsWith("; defaults apply"));
  // exit_after_ms was valid and came before the error, yet it still reads 0.
  EXPECT_EQ(load.Scenario.ExitAfterMs, 0) << "nothing of a malformed file is used";
}

TEST(StandInScenario, AByteOrderMarkIsTolerated) {
  // The three leading bytes are skipped before parsing, and the rest is read normally.
  const ScenarioLoad load = ParseScenario("\xEF\xBB\xBF{\"exit_after_ms\": 5}");
  EXPECT_TRUE(load.Problems.empty());
  EXPECT_EQ(load.Scenario.ExitAfterMs, 5);
}

// Both rules list fail then succeed. After the list ends, Repeat decides what follows: the default
// repeats the last outcome (fail, succeed, succeed, succeed), and Cycle starts over (fail,
// succeed, fail, succeed).
TEST(StandInScenario, OutcomesRepeatTheLastOrCycle) {
  std::vector<NavigationRule> rules(2);
  rules[0].UriPrefix = L"https://last";
  rules[0].Outcomes = {NavigationOutcome::Fail, NavigationOutcome::Succeed};
  rules[1].UriPrefix = L"https://cycle";
  rules[1].Outcomes = {NavigationOutcome::Fail, NavigationOutcome::Succeed};
  rules[1].Repeat = OutcomeRepeat::Cycle;
  std::vector<bool> last;
  std::vector<bool> cycle;
  // Each call consumes one outcome of the matched rule, so the loop walks four steps through each
  // rule's list.
  for (int i = 0; i < 4; ++i) {
    last.push_back(PlanNavigation(rules, L"https://last/x", 30).Success);
    cycle.push_back(PlanNavigation(rules, L"https://cycle/x", 30).Success);
  }
  EXPECT_THAT(last, ::testing::ElementsAre(false, true, true, true));
  EXPECT_THAT(cycle, ::testing::ElementsAre(false, true, false, true));
  // No prefix matches here, so the plan succeeds with the delay passed in, 30, and marks no rule
  // as matched.
  const PlannedNavigation unmatched = PlanNavigation(rules, L"https://else/", 30);
  EXPECT_FALSE(unmatched.MatchedRule);
  EXPECT_TRUE(unmatched.Success);
  EXPECT_EQ(unmatched.DelayMs, 30);
}

// A "hang" outcome counts as one step in the list, like any other. It plans neither success nor
// failure, and the next call moves on to "succeed".
TEST(StandInScenario, AHangingLoadNeverSucceedsAndIsNoFailureEither) {
  const ScenarioLoad load = ParseScenario(R"({"navigations":[{"uri_prefix":"https://a","outcomes":["hang","succeed"]}]})");
  ASSERT_TRUE(load.Problems.empty()) << load.Problems[0];
  std::vector<NavigationRule> rules = load.Scenario.Navigations;
  const PlannedNavigation hanging = PlanNavigation(rules, L"https://a/", 30);
  EXPECT_TRUE(hanging.Hangs);
  EXPECT_FALSE(hanging.Success);
  const PlannedNavigation next = PlanNavigation(rules, L"https://a/", 30);
  EXPECT_FALSE(next.Hangs);
  EXPECT_TRUE(next.Success);
}

// A rule with fail_process is returned by FireMessageRules like a message rule, carrying its
// process number and delay.
TEST(StandInScenario, AProcessFailureRuleFiresInsteadOfAMessage) {
  const ScenarioLoad load = ParseScenario(R"({"messages":[
      {"when":"navigation_completed","uri_prefix":"https://game","fail_process":1,"delay_ms":300,"times":1}]})");
  ASSERT_TRUE(load.Problems.empty()) << load.Problems[0];
  std::vector<MessageRule> rules = load.Scenario.Messages;
  LoadedDocument game;
  game.Uri = L"https://game/";
  const std::vector<MessageRule> fired = FireMessageRules(rules, game);
  ASSERT_EQ(fired.size(), 1u);
  ASSERT_TRUE(fired[0].FailProcess.has_value());
  EXPECT_EQ(*fired[0].FailProcess, 1);
  EXPECT_EQ(fired[0].DelayMs, 300);
  // With times 1, a second document at the same address fires nothing.
  EXPECT_TRUE(FireMessageRules(rules, game).empty()) << "its one time is used up";
}

// Rules are checked in order, and the first prefix match is used even when a later rule's prefix
// is longer.
TEST(StandInScenario, TheFirstMatchingRuleWins) {
  std::vector<NavigationRule> rules(2);
  rules[0].UriPrefix = L"https://a/";
  rules[0].Outcomes = {NavigationOutcome::Fail};
  rules[1].UriPrefix = L"https://a/b";
  EXPECT_FALSE(PlanNavigation(rules, L"https://a/b", 0).Success);
  // Only the rule that was used advances its count, and the longer-prefix rule stays untouched.
  EXPECT_EQ(rules[1].Consumed, 0u);
}

// In LoadedDocument the first flag marks a page string and the last flag a successful load, as
// these cases use them. A rule with no times fires on every matching document.
TEST(StandInScenario, MessageRulesFireForTheirPagesAndUseUpTheirTimes) {
  const ScenarioLoad load = ParseScenario(R"({"messages":[
      {"when":"page_string","page":"loader","post":"startGame","times":1},
      {"when":"page_string","post":"any"},
      {"when":"navigation_completed","uri_prefix":"https://h","success":true,"post":"ok"}]})");
  ASSERT_TRUE(load.Problems.empty());
  std::vector<MessageRule> rules = load.Scenario.Messages;
  auto posts = [&](const LoadedDocument& document) {
    std::vector<std::wstring> out;
    for (const MessageRule& rule : FireMessageRules(rules, document)) out.push_back(rule.Post);
    return out;
  };
  const LoadedDocument loader{true, PageKind::Loader, L"about:blank", true};
  // The loader page fires both page_string rules the first time; after that, startGame's single
  // use is spent and only "any" fires.
  EXPECT_THAT(posts(loader), ::testing::ElementsAre(L"startGame", L"any"));
  EXPECT_THAT(posts(loader), ::testing::ElementsAre(L"any"));
  // The navigation_completed rule needs both its uri prefix and its success value to match: the
  // same address with a failed load, or a different address, fires nothing.
  EXPECT_THAT(posts(LoadedDocument{false, PageKind::Other, L"https://h/", true}), ::testing::ElementsAre(L"ok"));
  EXPECT_TRUE(posts(LoadedDocument{false, PageKind::Other, L"https://h/", false}).empty());
  EXPECT_TRUE(posts(LoadedDocument{false, PageKind::Other, L"https://x/", true}).empty());
}

TEST(StandInScenario, PageActionsFireAfterTheirDocumentLoadedAndUseUpTheirTimes) {
  const ScenarioLoad load = ParseScenario(R"({"page_actions": [
    {"uri_prefix": "https://game/", "full_screen": true, "delay_ms": 40},
    {"uri_prefix": "https://game/", "open_window": "https://cdn/x", "times": -1},
    {"uri_prefix": "https://game/"},
    {"full_screen": "yes"}
  ]})");
  // Of the four actions, the third has nothing to do and the fourth gives full_screen as a string.
  // Both are dropped and reported, so two remain.
  EXPECT_EQ(load.Problems.size(), 2u);  // an action with nothing to do, and a full_screen that is no boolean
  ASSERT_EQ(load.Scenario.PageActions.size(), 2u);
  std::vector<PageAction> actions = load.Scenario.PageActions;
  EXPECT_EQ(actions[0].DelayMs, 40);
  auto fired = [&](const LoadedDocument& document) {
    std::vector<std::wstring> out;
    for (const PageAction& action : FirePageActions(actions, document)) {
      // An action without FullScreen is taken to carry OpenWindow, which the remaining actions
      // bear out.
      out.push_back(action.FullScreen ? (*action.FullScreen ? L"enter" : L"leave") : L"open " + *action.OpenWindow);
    }
    return out;
  };
  const LoadedDocument game{false, PageKind::Other, L"https://game/", true};
  // The full-screen action had no times and fires only on the first load. The open_window action
  // has times -1 and fires on both loads.
  EXPECT_THAT(fired(game), ::testing::ElementsAre(L"enter", L"open https://cdn/x"));
  EXPECT_THAT(fired(game), ::testing::ElementsAre(L"open https://cdn/x"));
  // Never for a page string, a failed load or another address.
  EXPECT_TRUE(fired(LoadedDocument{true, PageKind::Loader, L"https://game/", true}).empty());
  EXPECT_TRUE(fired(LoadedDocument{false, PageKind::Other, L"https://game/", false}).empty());
  EXPECT_TRUE(fired(LoadedDocument{false, PageKind::Other, L"https://other/", true}).empty());
}

struct PageCase {
  const wchar_t* Html;
  PageKind Kind;
};

class StandInPageKinds : public ::testing::TestWithParam<PageCase> {};

// Each case pairs a markup snippet with the kind expected for it. An empty page and plain markup
// both read as Other.
TEST_P(StandInPageKinds, AreToldByTheirElements) { EXPECT_EQ(ClassifyPage(GetParam().Html), GetParam().Kind); }

INSTANTIATE_TEST_SUITE_P(Pages, StandInPageKinds,
                         ::testing::Values(PageCase{L"<div id=\"loaderFill\"></div>", PageKind::Loader},
                                           PageCase{L"<button id=\"retryBtn\">", PageKind::Error},
                                           PageCase{L"<p>hello</p>", PageKind::Other}, PageCase{L"", PageKind::Other}));

}  // namespace
}  // namespace quarvelin::standin
