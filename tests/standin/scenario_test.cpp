#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standin/scenario.h"

namespace quarvelin::standin {
namespace {

TEST(StandInScenario, EmptyObjectGivesAWorkingRuntime) {
  const ScenarioLoad load = ParseScenario("{}");
  EXPECT_TRUE(load.problems.empty());
  EXPECT_EQ(load.scenario.environment.fail, CreationFailure::None);
  EXPECT_FALSE(load.scenario.controller.fail_later);
  EXPECT_TRUE(load.scenario.controller2_available);
  EXPECT_TRUE(load.scenario.settings3_available);
  EXPECT_EQ(load.scenario.completion_delay_ms, 10);
  EXPECT_EQ(load.scenario.navigation_delay_ms, 30);
  EXPECT_EQ(load.scenario.exit_after_ms, 0);
}

TEST(StandInScenario, ReadsEveryField) {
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
  EXPECT_TRUE(load.problems.empty()) << load.problems.front();
  const Scenario& s = load.scenario;
  EXPECT_EQ(s.environment.fail, CreationFailure::Later);
  EXPECT_EQ(s.environment.attempts, 2);
  EXPECT_EQ(s.environment.hresult, static_cast<HRESULT>(0x80070002));
  EXPECT_TRUE(s.controller.fail_later);
  EXPECT_EQ(s.controller.hresult, E_FAIL);
  EXPECT_FALSE(s.controller2_available);
  EXPECT_FALSE(s.settings3_available);
  EXPECT_EQ(s.navigation_delay_ms, 2);
  ASSERT_EQ(s.messages.size(), 1u);
  EXPECT_EQ(s.messages[0].when, MessageTrigger::NavigationCompleted);
  EXPECT_EQ(s.messages[0].success, false);
  EXPECT_TRUE(s.messages[0].as_json);
  EXPECT_EQ(s.messages[0].times, 3);
  ASSERT_EQ(s.navigations.size(), 1u);
  EXPECT_EQ(s.navigations[0].repeat, OutcomeRepeat::Cycle);
  EXPECT_EQ(s.navigations[0].redirect_to, L"https://b/");
  EXPECT_EQ(s.navigations[0].delay_ms, 7);
  EXPECT_EQ(s.exit_after_ms, 900);
}

class StandInScenarioProblems : public ::testing::TestWithParam<const char*> {};

TEST_P(StandInScenarioProblems, AreReportedAndLeaveTheDefaults) {
  const ScenarioLoad load = ParseScenario(GetParam());
  EXPECT_FALSE(load.problems.empty());
  EXPECT_EQ(load.scenario.environment.fail, CreationFailure::None);
  EXPECT_EQ(load.scenario.navigation_delay_ms, 30);
  EXPECT_TRUE(load.scenario.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Texts, StandInScenarioProblems,
                         ::testing::Values("", "not json", "[1]", R"({"environment":{"fail":"sometimes"}})",
                                           R"({"delays_ms":{"navigation":-5}})", R"({"delays_ms":{"navigation":"x"}})",
                                           R"({"messages":[{"when":"never","post":"x"}]})",
                                           R"({"messages":[{"page":"loader"}]})",
                                           R"({"environment":{"hresult":"0xZZ"}})"));

TEST(StandInScenario, OutcomesRepeatTheLastOrCycle) {
  std::vector<NavigationRule> rules(2);
  rules[0].uri_prefix = L"https://last";
  rules[0].outcomes = {NavigationOutcome::Fail, NavigationOutcome::Succeed};
  rules[1].uri_prefix = L"https://cycle";
  rules[1].outcomes = {NavigationOutcome::Fail, NavigationOutcome::Succeed};
  rules[1].repeat = OutcomeRepeat::Cycle;
  std::vector<bool> last;
  std::vector<bool> cycle;
  for (int i = 0; i < 4; ++i) {
    last.push_back(PlanNavigation(rules, L"https://last/x", 30).success);
    cycle.push_back(PlanNavigation(rules, L"https://cycle/x", 30).success);
  }
  EXPECT_THAT(last, ::testing::ElementsAre(false, true, true, true));
  EXPECT_THAT(cycle, ::testing::ElementsAre(false, true, false, true));
  const PlannedNavigation unmatched = PlanNavigation(rules, L"https://else/", 30);
  EXPECT_FALSE(unmatched.matched_rule);
  EXPECT_TRUE(unmatched.success);
  EXPECT_EQ(unmatched.delay_ms, 30);
}

TEST(StandInScenario, TheFirstMatchingRuleWins) {
  std::vector<NavigationRule> rules(2);
  rules[0].uri_prefix = L"https://a/";
  rules[0].outcomes = {NavigationOutcome::Fail};
  rules[1].uri_prefix = L"https://a/b";
  EXPECT_FALSE(PlanNavigation(rules, L"https://a/b", 0).success);
  EXPECT_EQ(rules[1].consumed, 0u);
}

TEST(StandInScenario, MessageRulesFireForTheirPagesAndUseUpTheirTimes) {
  const ScenarioLoad load = ParseScenario(R"({"messages":[
      {"when":"page_string","page":"loader","post":"startGame","times":1},
      {"when":"page_string","post":"any"},
      {"when":"navigation_completed","uri_prefix":"https://h","success":true,"post":"ok"}]})");
  ASSERT_TRUE(load.problems.empty());
  std::vector<MessageRule> rules = load.scenario.messages;
  auto posts = [&](const LoadedDocument& document) {
    std::vector<std::wstring> out;
    for (const MessageRule& rule : FireMessageRules(rules, document)) out.push_back(rule.post);
    return out;
  };
  const LoadedDocument loader{true, PageKind::Loader, L"about:blank", true};
  EXPECT_THAT(posts(loader), ::testing::ElementsAre(L"startGame", L"any"));
  EXPECT_THAT(posts(loader), ::testing::ElementsAre(L"any"));
  EXPECT_THAT(posts(LoadedDocument{false, PageKind::Other, L"https://h/", true}), ::testing::ElementsAre(L"ok"));
  EXPECT_TRUE(posts(LoadedDocument{false, PageKind::Other, L"https://h/", false}).empty());
  EXPECT_TRUE(posts(LoadedDocument{false, PageKind::Other, L"https://x/", true}).empty());
}

struct PageCase {
  const wchar_t* html;
  PageKind kind;
};

class StandInPageKinds : public ::testing::TestWithParam<PageCase> {};

TEST_P(StandInPageKinds, AreToldByTheirElements) { EXPECT_EQ(ClassifyPage(GetParam().html), GetParam().kind); }

INSTANTIATE_TEST_SUITE_P(Pages, StandInPageKinds,
                         ::testing::Values(PageCase{L"<div id=\"loaderFill\"></div>", PageKind::Loader},
                                           PageCase{L"<button id=\"retryBtn\">", PageKind::Error},
                                           PageCase{L"<p>hello</p>", PageKind::Other}, PageCase{L"", PageKind::Other}));

}  // namespace
}  // namespace quarvelin::standin
