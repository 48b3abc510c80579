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
  CreationFailure Fail = CreationFailure::None;
  int Attempts = 1;  // factory calls that fail, counted from the first
  HRESULT Hresult = E_FAIL;
};

struct ControllerPlan {
  bool FailLater = false;
  HRESULT Hresult = E_FAIL;
};

enum class PageKind { Loader, Error, Other };

enum class MessageTrigger { PageString, NavigationCompleted };

struct MessageRule {
  MessageTrigger When = MessageTrigger::PageString;
  std::optional<PageKind> Page;     // page_string rules: nothing means any page
  std::wstring UriPrefix;          // navigation_completed rules: empty matches every URI
  std::optional<bool> Success;      // navigation_completed rules: nothing matches both
  std::wstring Post;
  // Instead of posting: one of the web view's processes fails, with this kind
  // (COREWEBVIEW2_PROCESS_FAILED_KIND's number), as a dead renderer or browser
  // would report it.
  std::optional<int> FailProcess;
  bool AsJson = false;
  int DelayMs = 0;
  int Times = -1;  // firings left; -1 fires every time
};

// Hang: the load never completes (a server that takes the request and never
// answers), until the shell stops it or another navigation replaces it.
enum class NavigationOutcome { Succeed, Fail, Hang };
enum class OutcomeRepeat { Last, Cycle };

struct NavigationRule {
  std::wstring UriPrefix;
  std::vector<NavigationOutcome> Outcomes;  // empty: every navigation succeeds
  OutcomeRepeat Repeat = OutcomeRepeat::Last;
  std::wstring RedirectTo;  // empty: no redirect
  std::optional<int> DelayMs;
  std::vector<std::wstring> Requests;  // sub-resources the page asks for once it loads
  std::size_t Consumed = 0;            // outcomes used so far
};

// What a page does to the window beyond its own area, once a document under
// the prefix has loaded: its element enters or leaves full screen, or it asks
// for a new window (target=_blank, window.open) at a URI.
struct PageAction {
  std::wstring UriPrefix;            // empty matches every URI
  std::optional<bool> FullScreen;    // nothing: no full-screen change
  std::optional<std::wstring> OpenWindow;
  int DelayMs = 0;
  int Times = 1;  // firings left; -1 fires every time
};

struct Scenario {
  EnvironmentPlan Environment;
  ControllerPlan Controller;
  bool Controller2Available = true;
  bool Settings3Available = true;
  int CompletionDelayMs = 10;
  int NavigationDelayMs = 30;
  std::vector<MessageRule> Messages;
  std::vector<NavigationRule> Navigations;
  std::vector<PageAction> PageActions;
  int ExitAfterMs = 0;
};

struct ScenarioLoad {
  Scenario Scenario;
  std::vector<std::string> Problems;  // one line each; the defaults stand in for what was refused
};

// Reads a scenario. Malformed JSON gives the defaults and one problem; a field
// of the wrong type or an unknown word gives a problem and keeps that field's default.
ScenarioLoad ParseScenario(std::string_view jsonText);

// Which embedded page a page string is: the start-up page has the element
// "loaderFill", the error page the element "retryBtn".
PageKind ClassifyPage(std::wstring_view html);
const char* PageKindName(PageKind kind);

// What one Navigate call to uri does, from the first rule whose prefix it
// starts with; consumes one outcome of that rule.
struct PlannedNavigation {
  bool MatchedRule = false;
  bool Success = true;
  bool Hangs = false;
  std::wstring RedirectTo;
  int DelayMs = 0;
  std::vector<std::wstring> Requests;
};
PlannedNavigation PlanNavigation(std::vector<NavigationRule>& rules, std::wstring_view uri, int defaultDelayMs);

// A document that has just finished loading, as the message rules see it.
struct LoadedDocument {
  bool PageString = false;
  PageKind Page = PageKind::Other;
  std::wstring Uri;  // the URI reported at completion (after any redirect)
  bool Success = true;
};

// The rules that fire for a loaded document, in scenario order; each firing
// uses up one of the rule's times.
std::vector<MessageRule> FireMessageRules(std::vector<MessageRule>& rules, const LoadedDocument& document);

// The page actions that fire for a loaded document (never a page string),
// in scenario order; each firing uses up one of the action's times.
std::vector<PageAction> FirePageActions(std::vector<PageAction>& actions, const LoadedDocument& document);

}  // namespace quarvelin::standin
