// The scenario: what the stand-in runtime does when the shell calls it. Read
// from a JSON file named by QUARVELIN_STANDIN_SCENARIO; every field is optional
// and anything missing or unreadable keeps the default (a runtime that works).
//
// The rules also carry their progress (outcomes consumed, firings left), so the
// plan and its state travel together and the functions below stay plain.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvelin::standin {

enum class CreationFailure { None, Immediate, Later };

struct EnvironmentPlan {
  CreationFailure fail = CreationFailure::None;
  int attempts = 1;  // factory calls that fail, counted from the first
  HRESULT hresult = E_FAIL;
};

struct ControllerPlan {
  bool fail_later = false;
  HRESULT hresult = E_FAIL;
};

enum class PageKind { Loader, Error, Other };

enum class MessageTrigger { PageString, NavigationCompleted };

struct MessageRule {
  MessageTrigger when = MessageTrigger::PageString;
  std::optional<PageKind> page;     // page_string rules: nothing means any page
  std::wstring uri_prefix;          // navigation_completed rules: empty matches every URI
  std::optional<bool> success;      // navigation_completed rules: nothing matches both
  std::wstring post;
  bool as_json = false;
  int delay_ms = 0;
  int times = -1;  // firings left; -1 fires every time
};

enum class NavigationOutcome { Succeed, Fail };
enum class OutcomeRepeat { Last, Cycle };

struct NavigationRule {
  std::wstring uri_prefix;
  std::vector<NavigationOutcome> outcomes;  // empty: every navigation succeeds
  OutcomeRepeat repeat = OutcomeRepeat::Last;
  std::wstring redirect_to;  // empty: no redirect
  std::optional<int> delay_ms;
  std::vector<std::wstring> requests;  // sub-resources the page asks for once it loads
  std::size_t consumed = 0;            // outcomes used so far
};

struct Scenario {
  EnvironmentPlan environment;
  ControllerPlan controller;
  bool controller2_available = true;
  bool settings3_available = true;
  int completion_delay_ms = 10;
  int navigation_delay_ms = 30;
  std::vector<MessageRule> messages;
  std::vector<NavigationRule> navigations;
  int exit_after_ms = 0;
};

struct ScenarioLoad {
  Scenario scenario;
  std::vector<std::string> problems;  // one line each; the defaults stand in for what was refused
};

// Reads a scenario. Malformed JSON gives the defaults and one problem; a field
// of the wrong type or an unknown word gives a problem and keeps that field's default.
ScenarioLoad ParseScenario(std::string_view json_text);

// Which embedded page a page string is: the start-up page has the element
// "loaderFill", the error page the element "retryBtn".
PageKind ClassifyPage(std::wstring_view html);
const char* PageKindName(PageKind kind);

// What one Navigate call to uri does, from the first rule whose prefix it
// starts with; consumes one outcome of that rule.
struct PlannedNavigation {
  bool matched_rule = false;
  bool success = true;
  std::wstring redirect_to;
  int delay_ms = 0;
  std::vector<std::wstring> requests;
};
PlannedNavigation PlanNavigation(std::vector<NavigationRule>& rules, std::wstring_view uri, int default_delay_ms);

// A document that has just finished loading, as the message rules see it.
struct LoadedDocument {
  bool page_string = false;
  PageKind page = PageKind::Other;
  std::wstring uri;  // the URI reported at completion (after any redirect)
  bool success = true;
};

// The rules that fire for a loaded document, in scenario order; each firing
// uses up one of the rule's times.
std::vector<MessageRule> FireMessageRules(std::vector<MessageRule>& rules, const LoadedDocument& document);

}  // namespace quarvelin::standin
