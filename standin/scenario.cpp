/*
 * Turns the JSON scenario text into a Scenario and a list of problem lines, then answers the
 * runtime's questions from that plan as pages load. ParseScenario parses the text once and hands
 * each section to a reader function; each one writes only the fields it can read and reports the
 * rest through one shared Reader, so an unreadable field keeps its header default. PlanNavigation,
 * FireMessageRules and FirePageActions take the rule vectors by non-const reference and advance
 * the progress stored in them, so repeated calls see earlier consumption.
 */
#include "standin/scenario.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "base/utf_conversion.h"
#include "standin/text.h"

namespace quarvelin::standin {

namespace {

using Json = nlohmann::json;

// The accessors below never throw: a value of another type reads as absent,
// empty or NaN, and the readers turn that into a problem line.
const Json* Find(const Json& object, const char* key) {
  // Looking up a key on a non-object yields null rather than throwing, so callers can pass any
  // value.
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found != object.end() ? &*found : nullptr;
}

const std::string& StringOf(const Json& value) {
  static const std::string none;
  // get_ptr returns null for any other type, which is how a number or null reads as the empty
  // string here.
  const std::string* text = value.get_ptr<const std::string*>();
  return text != nullptr ? *text : none;
}

double NumberOf(const Json& value) {
  // Integers, whether signed or unsigned, are widened to double so ReadInt and ReadHresult can
  // apply one range check; anything else becomes NaN.
  if (const double* number = value.get_ptr<const double*>()) return *number;
  if (const auto* number = value.get_ptr<const Json::number_integer_t*>()) return static_cast<double>(*number);
  if (const auto* number = value.get_ptr<const Json::number_unsigned_t*>()) return static_cast<double>(*number);
  return std::nan("");
}

const Json::array_t& ItemsOf(const Json& value) {
  static const Json::array_t none;
  // The static empty array lets callers iterate the result unconditionally, since a non-array
  // simply loops zero times.
  const Json::array_t* items = value.get_ptr<const Json::array_t*>();
  return items != nullptr ? *items : none;
}

class Reader {
 public:
  // Keeps a reference to the problem list, so the list must outlive the reader; ParseScenario uses
  // the list inside the ScenarioLoad it returns.
  explicit Reader(std::vector<std::string>& problems) : problems_(problems) {}

  void Problem(const std::string& where, const std::string& what) { problems_.push_back(where + ": " + what); }

  // The object at key, or null (with a problem when it is there but no object).
  const Json* Object(const Json& parent, const char* key, const std::string& where) {
    const Json* value = Find(parent, key);
    // An absent key returns null without a problem; only a present non-object is reported.
    if (value == nullptr || value->is_object()) return value;
    Problem(where, "expected an object");
    return nullptr;
  }

  // The array at key, or nothing (with a problem when it is there but no array).
  const Json::array_t& Array(const Json& parent, const char* key, const std::string& where, const char* what) {
    static const Json::array_t none;
    const Json* value = Find(parent, key);
    // An absent array is silent; a present non-array is reported, and ItemsOf then still yields
    // the empty array.
    if (value == nullptr) return none;
    if (!value->is_array()) Problem(where, what);
    return ItemsOf(*value);
  }

  void ReadBool(const Json& object, const char* key, const std::string& where, bool& out) {
    const Json* value = Find(object, key);
    if (value == nullptr) return;
    // On a type mismatch out is left untouched, so the caller's default survives.
    if (!value->is_boolean()) return Problem(where + "." + key, "expected true or false");
    out = value->get<bool>();
  }

  void ReadInt(const Json& object, const char* key, const std::string& where, int& out, int minimum) {
    const Json* value = Find(object, key);
    if (value == nullptr) return;
    const double number = NumberOf(*value);
    // NaN fails every comparison, so it is rejected explicitly. For example, 2.5 fails the floor
    // test, -1 with minimum 0 fails the lower bound, and anything above the int range is refused
    // before the cast.
    if (std::isnan(number) || number != std::floor(number) || number < minimum || number > 2147483647.0) {
      return Problem(where + "." + key, "expected a whole number of at least " + std::to_string(minimum));
    }
    out = static_cast<int>(number);
  }

  void ReadText(const Json& object, const char* key, const std::string& where, std::wstring& out) {
    const Json* value = Find(object, key);
    if (value == nullptr) return;
    if (!value->is_string()) return Problem(where + "." + key, "expected a string");
    out = Utf8ToWide(StringOf(*value));
  }

  void ReadHresult(const Json& object, const char* key, const std::string& where, HRESULT& out) {
    const Json* value = Find(object, key);
    if (value == nullptr) return;
    std::optional<HRESULT> parsed;
    // NumberOf is evaluated even for strings; for non-numeric values it is NaN, which makes the
    // range test below false, so parsed stays empty and the problem is reported.
    const double number = NumberOf(*value);
    if (value->is_string()) {
      parsed = ParseHresult(StringOf(*value));
    } else if (number == std::floor(number) && number >= -2147483648.0 && number <= 4294967295.0) {
      // Negative numbers are the signed reading, large ones the unsigned one.
      parsed = static_cast<HRESULT>(static_cast<ULONG>(static_cast<long long>(number)));
    }
    // Reached for a string ParseHresult refuses, a fractional or out-of-range number, and any
    // other JSON type.
    if (!parsed) return Problem(where + "." + key, "expected a result code such as \"0x80004005\"");
    out = *parsed;
  }

 private:
  std::vector<std::string>& problems_;
};

// The names here are the inverse of PageKindName; "any" is handled by the caller, not here.
std::optional<PageKind> PageKindFromName(const std::string& name) {
  if (name == "loader") return PageKind::Loader;
  if (name == "error") return PageKind::Error;
  if (name == "other") return PageKind::Other;
  return std::nullopt;
}

void ReadEnvironment(Reader& reader, const Json& object, EnvironmentPlan& plan) {
  const std::string where = "environment";
  if (const Json* fail = Find(object, "fail")) {
    // A non-string "fail" reads as the empty word and so lands in the problem branch.
    const std::string& word = StringOf(*fail);
    if (word == "none") {
      plan.Fail = CreationFailure::None;
    } else if (word == "immediate") {
      plan.Fail = CreationFailure::Immediate;
    } else if (word == "later") {
      plan.Fail = CreationFailure::Later;
    } else {
      reader.Problem(where + ".fail", "expected \"none\", \"immediate\" or \"later\"");
    }
  }
  // A minimum of 0 means a scenario may ask for zero failing attempts.
  reader.ReadInt(object, "attempts", where, plan.Attempts, 0);
  reader.ReadHresult(object, "hresult", where, plan.Hresult);
}

void ReadController(Reader& reader, const Json& object, ControllerPlan& plan) {
  const std::string where = "controller";
  if (const Json* fail = Find(object, "fail")) {
    const std::string& word = StringOf(*fail);
    if (word == "none") {
      plan.FailLater = false;
    } else if (word == "later") {
      plan.FailLater = true;
    } else {
      reader.Problem(where + ".fail", "expected \"none\" or \"later\"");
    }
  }
  reader.ReadHresult(object, "hresult", where, plan.Hresult);
}

std::optional<MessageRule> ReadMessageRule(Reader& reader, const Json& object, const std::string& where) {
  if (!object.is_object()) {
    reader.Problem(where, "expected an object");
    return std::nullopt;
  }
  // A rule that omits "when" keeps the PageString trigger default.
  MessageRule rule;
  if (const Json* when = Find(object, "when")) {
    if (StringOf(*when) == "page_string") {
      rule.When = MessageTrigger::PageString;
    } else if (StringOf(*when) == "navigation_completed") {
      rule.When = MessageTrigger::NavigationCompleted;
    } else {
      reader.Problem(where + ".when", "expected \"page_string\" or \"navigation_completed\"; rule ignored");
      return std::nullopt;
    }
  }
  if (const Json* page = Find(object, "page")) {
    // "any" leaves Page empty, which FireMessageRules treats as matching every page kind.
    if (StringOf(*page) != "any") {
      rule.Page = PageKindFromName(StringOf(*page));
      if (!rule.Page) {
        reader.Problem(where + ".page", "expected \"loader\", \"error\", \"other\" or \"any\"; rule ignored");
        return std::nullopt;
      }
    }
  }
  reader.ReadText(object, "uri_prefix", where, rule.UriPrefix);
  // An explicit null is accepted silently and leaves Success empty, so the rule matches both
  // outcomes.
  if (const Json* success = Find(object, "success")) {
    if (success->is_boolean()) {
      rule.Success = success->get<bool>();
    } else if (!success->is_null()) {
      reader.Problem(where + ".success", "expected true, false or null");
    }
  }
  if (Find(object, "fail_process") != nullptr) {
    // The sentinel -1 survives only when ReadInt refused the value, which it has already reported,
    // so the rule is dropped without a second problem.
    int kind = -1;
    reader.ReadInt(object, "fail_process", where, kind, 0);
    if (kind < 0) return std::nullopt;
    rule.FailProcess = kind;
  } else if (Find(object, "post") == nullptr) {
    reader.Problem(where, "has no \"post\" and no \"fail_process\"; rule ignored");
    return std::nullopt;
  }
  // "post" is still read when "fail_process" is set, though ScriptedPage uses FailProcess in
  // preference.
  reader.ReadText(object, "post", where, rule.Post);
  reader.ReadBool(object, "as_json", where, rule.AsJson);
  reader.ReadInt(object, "delay_ms", where, rule.DelayMs, 0);
  // A minimum of -1 admits -1, the fire-every-time value; 0 is also accepted and gives a rule that
  // never fires.
  reader.ReadInt(object, "times", where, rule.Times, -1);
  return rule;
}

std::optional<NavigationRule> ReadNavigationRule(Reader& reader, const Json& object, const std::string& where) {
  if (!object.is_object()) {
    reader.Problem(where, "expected an object");
    return std::nullopt;
  }
  NavigationRule rule;
  reader.ReadText(object, "uri_prefix", where, rule.UriPrefix);
  for (const Json& outcome : reader.Array(object, "outcomes", where + ".outcomes", "expected an array")) {
    // A non-string entry reads as the empty word and is skipped with a problem.
    const std::string& word = StringOf(outcome);
    // "success" is accepted as a synonym of "succeed".
    if (word == "succeed" || word == "success") {
      rule.Outcomes.push_back(NavigationOutcome::Succeed);
    } else if (word == "fail") {
      rule.Outcomes.push_back(NavigationOutcome::Fail);
    } else if (word == "hang") {
      rule.Outcomes.push_back(NavigationOutcome::Hang);
    } else {
      reader.Problem(where + ".outcomes", "expected \"succeed\", \"fail\" or \"hang\"; entry skipped");
    }
  }
  if (const Json* repeat = Find(object, "repeat")) {
    if (StringOf(*repeat) == "last") {
      rule.Repeat = OutcomeRepeat::Last;
    } else if (StringOf(*repeat) == "cycle") {
      rule.Repeat = OutcomeRepeat::Cycle;
    } else {
      reader.Problem(where + ".repeat", "expected \"last\" or \"cycle\"");
    }
  }
  reader.ReadText(object, "redirect_to", where, rule.RedirectTo);
  // Once the key is present the rule carries its own delay, which PlanNavigation uses in place of
  // the scenario's navigation delay.
  if (Find(object, "delay_ms") != nullptr) {
    int delay = 0;
    reader.ReadInt(object, "delay_ms", where, delay, 0);
    rule.DelayMs = delay;
  }
  for (const Json& request : reader.Array(object, "requests", where + ".requests", "expected an array of strings")) {
    if (request.is_string()) {
      rule.Requests.push_back(Utf8ToWide(StringOf(request)));
    } else {
      reader.Problem(where + ".requests", "expected strings; entry skipped");
    }
  }
  return rule;
}

// The library's message without its "[json.exception.parse_error.101] " tag:
// "parse error at line 3, column 7: syntax error while parsing ...".
std::optional<PageAction> ReadPageAction(Reader& reader, const Json& object, const std::string& where) {
  if (!object.is_object()) {
    reader.Problem(where, "expected an object");
    return std::nullopt;
  }
  PageAction action;
  reader.ReadText(object, "uri_prefix", where, action.UriPrefix);
  // An explicit false counts as an action (leave full screen), since only an absent key leaves the
  // optional empty.
  if (const Json* fullScreen = Find(object, "full_screen")) {
    if (!fullScreen->is_boolean()) {
      reader.Problem(where + ".full_screen", "expected true or false; action ignored");
      return std::nullopt;
    }
    action.FullScreen = fullScreen->get<bool>();
  }
  if (const Json* uri = Find(object, "open_window")) {
    if (!uri->is_string()) {
      reader.Problem(where + ".open_window", "expected a string; action ignored");
      return std::nullopt;
    }
    action.OpenWindow = Utf8ToWide(StringOf(*uri));
  }
  // At least one effect is required; DelayMs and Times alone make no action.
  if (!action.FullScreen && !action.OpenWindow) {
    reader.Problem(where, "has no \"full_screen\" and no \"open_window\"; action ignored");
    return std::nullopt;
  }
  reader.ReadInt(object, "delay_ms", where, action.DelayMs, 0);
  // Times defaults to 1 in PageAction, so an action without "times" fires once; -1 makes it fire
  // every time.
  reader.ReadInt(object, "times", where, action.Times, -1);
  return action;
}

std::string ParseErrorText(const Json::exception& error) {
  const std::string text = error.what();
  // Only the first "] " is cut, so a bracket later in the message text stays; a message without a
  // tag is returned whole.
  const std::size_t tagEnd = text.find("] ");
  return tagEnd != std::string::npos ? text.substr(tagEnd + 2) : text;
}

bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
  // An empty prefix matches every text, which is how an empty UriPrefix in a rule means any URI.
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

}  // namespace

ScenarioLoad ParseScenario(std::string_view jsonText) {
  ScenarioLoad load;
  // A UTF-8 byte order mark is tolerated; editors like to write one.
  if (jsonText.substr(0, 3) == "\xEF\xBB\xBF") jsonText.remove_prefix(3);
  Json root;
  try {
    // Parsing happens before any field is read, so malformed text produces exactly one problem and
    // an all-default scenario.
    root = Json::parse(jsonText);
  } catch (const Json::exception& error) {
    load.Problems.push_back("scenario is not valid JSON (" + ParseErrorText(error) + "); defaults apply");
    return load;
  }
  if (!root.is_object()) {
    load.Problems.push_back("scenario is not a JSON object; defaults apply");
    return load;
  }
  Reader reader(load.Problems);
  Scenario& scenario = load.Scenario;
  // The second argument is the key and the third the label used in problem lines; here they are
  // the same word.
  if (const Json* environment = reader.Object(root, "environment", "environment")) {
    ReadEnvironment(reader, *environment, scenario.Environment);
  }
  if (const Json* controller = reader.Object(root, "controller", "controller")) {
    ReadController(reader, *controller, scenario.Controller);
  }
  reader.ReadBool(root, "controller2_available", "scenario", scenario.Controller2Available);
  reader.ReadBool(root, "settings3_available", "scenario", scenario.Settings3Available);
  if (const Json* delays = reader.Object(root, "delays_ms", "delays_ms")) {
    reader.ReadInt(*delays, "completion", "delays_ms", scenario.CompletionDelayMs, 0);
    reader.ReadInt(*delays, "navigation", "delays_ms", scenario.NavigationDelayMs, 0);
  }
  // Each element's label carries its index, so the first rule is reported as "messages[0]", and a
  // dropped rule leaves no gap in the indices shown.
  const Json::array_t& messages = reader.Array(root, "messages", "messages", "expected an array of rules");
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (auto rule = ReadMessageRule(reader, messages[i], "messages[" + std::to_string(i) + "]")) {
      scenario.Messages.push_back(std::move(*rule));
    }
  }
  const Json::array_t& navigations = reader.Array(root, "navigations", "navigations", "expected an array of rules");
  for (std::size_t i = 0; i < navigations.size(); ++i) {
    if (auto rule = ReadNavigationRule(reader, navigations[i], "navigations[" + std::to_string(i) + "]")) {
      scenario.Navigations.push_back(std::move(*rule));
    }
  }
  const Json::array_t& actions = reader.Array(root, "page_actions", "page_actions", "expected an array of actions");
  for (std::size_t i = 0; i < actions.size(); ++i) {
    if (auto action = ReadPageAction(reader, actions[i], "page_actions[" + std::to_string(i) + "]")) {
      scenario.PageActions.push_back(std::move(*action));
    }
  }
  reader.ReadInt(root, "exit_after_ms", "scenario", scenario.ExitAfterMs, 0);
  return load;
}

PageKind ClassifyPage(std::wstring_view html) {
  // The loader test runs first, so a page containing both markers is classed as the loader page.
  if (html.find(L"loaderFill") != std::wstring_view::npos) return PageKind::Loader;
  if (html.find(L"retryBtn") != std::wstring_view::npos) return PageKind::Error;
  return PageKind::Other;
}

const char* PageKindName(PageKind kind) {
  switch (kind) {
    case PageKind::Loader: return "loader";
    case PageKind::Error: return "error";
    // Other falls through to the shared return, which also covers any value outside the
    // enumerators.
    case PageKind::Other: break;
  }
  return "other";
}

PlannedNavigation PlanNavigation(std::vector<NavigationRule>& rules, std::wstring_view uri, int defaultDelayMs) {
  PlannedNavigation plan;
  plan.DelayMs = defaultDelayMs;
  // Only the first rule whose prefix matches applies; later rules are never consulted for this
  // URI.
  for (NavigationRule& rule : rules) {
    if (!StartsWith(uri, rule.UriPrefix)) continue;
    plan.MatchedRule = true;
    // A rule with no outcomes keeps the default success and does not advance Consumed.
    if (!rule.Outcomes.empty()) {
      std::size_t index = rule.Consumed;
      if (index >= rule.Outcomes.size()) {
        // Consumed keeps counting past the end. With three outcomes and Consumed at 4, Cycle picks
        // index 1 (4 % 3) and Last keeps picking index 2.
        index = rule.Repeat == OutcomeRepeat::Cycle ? index % rule.Outcomes.size() : rule.Outcomes.size() - 1;
      }
      plan.Success = rule.Outcomes[index] == NavigationOutcome::Succeed;
      plan.Hangs = rule.Outcomes[index] == NavigationOutcome::Hang;
      ++rule.Consumed;
    }
    // Redirect, delay and requests are taken from the matched rule even when it has no outcomes;
    // with no match they keep the empty defaults and the given default delay.
    plan.RedirectTo = rule.RedirectTo;
    if (rule.DelayMs) plan.DelayMs = *rule.DelayMs;
    plan.Requests = rule.Requests;
    break;
  }
  return plan;
}

std::vector<MessageRule> FireMessageRules(std::vector<MessageRule>& rules, const LoadedDocument& document) {
  std::vector<MessageRule> fired;
  for (MessageRule& rule : rules) {
    // An exhausted rule is skipped before matching; -1 is never decremented, so such a rule stays
    // live.
    if (rule.Times == 0) continue;
    bool matches = false;
    if (rule.When == MessageTrigger::PageString) {
      // A page-string rule ignores UriPrefix and Success and matches only page-string loads.
      matches = document.PageString && (!rule.Page || *rule.Page == document.Page);
    } else {
      matches = !document.PageString && StartsWith(document.Uri, rule.UriPrefix) &&
                (!rule.Success || *rule.Success == document.Success);
    }
    if (!matches) continue;
    if (rule.Times > 0) --rule.Times;
    // The copy is taken after the decrement, so the fired rule shows the firings left.
    fired.push_back(rule);
  }
  return fired;
}

std::vector<PageAction> FirePageActions(std::vector<PageAction>& actions, const LoadedDocument& document) {
  std::vector<PageAction> fired;
  // Page strings and failed loads fire no actions at all, and no action's Times is spent on them.
  if (document.PageString || !document.Success) return fired;
  for (PageAction& action : actions) {
    if (action.Times == 0 || !StartsWith(document.Uri, action.UriPrefix)) continue;
    if (action.Times > 0) --action.Times;
    fired.push_back(action);
  }
  return fired;
}

}  // namespace quarvelin::standin
