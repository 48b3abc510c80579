#include "standin/scenario.h"

#include <cmath>

#include "standin/json.h"
#include "base/utf_conversion.h"
#include "standin/text.h"

namespace quarvelin::standin {

namespace {

class Reader {
 public:
  explicit Reader(std::vector<std::string>& problems) : problems_(problems) {}

  void Problem(const std::string& where, const std::string& what) { problems_.push_back(where + ": " + what); }

  void ReadBool(const JsonValue& object, const char* key, const std::string& where, bool& out) {
    const JsonValue* value = object.Find(key);
    if (value == nullptr) return;
    if (!value->IsBool()) return Problem(where + "." + key, "expected true or false");
    out = value->AsBool();
  }

  void ReadInt(const JsonValue& object, const char* key, const std::string& where, int& out, int minimum) {
    const JsonValue* value = object.Find(key);
    if (value == nullptr) return;
    const double number = value->AsNumber(std::nan(""));
    if (!value->IsNumber() || std::isnan(number) || number != std::floor(number) || number < minimum ||
        number > 2147483647.0) {
      return Problem(where + "." + key, "expected a whole number of at least " + std::to_string(minimum));
    }
    out = static_cast<int>(number);
  }

  void ReadText(const JsonValue& object, const char* key, const std::string& where, std::wstring& out) {
    const JsonValue* value = object.Find(key);
    if (value == nullptr) return;
    if (!value->IsString()) return Problem(where + "." + key, "expected a string");
    out = Utf8ToWide(value->AsString());
  }

  void ReadHresult(const JsonValue& object, const char* key, const std::string& where, HRESULT& out) {
    const JsonValue* value = object.Find(key);
    if (value == nullptr) return;
    std::optional<HRESULT> parsed;
    if (value->IsString()) {
      parsed = ParseHresult(value->AsString());
    } else if (value->IsNumber() && value->AsNumber() == std::floor(value->AsNumber()) &&
               value->AsNumber() >= -2147483648.0 && value->AsNumber() <= 4294967295.0) {
      // Negative numbers are the signed reading, large ones the unsigned one.
      parsed = static_cast<HRESULT>(static_cast<ULONG>(static_cast<long long>(value->AsNumber())));
    }
    if (!parsed) return Problem(where + "." + key, "expected a result code such as \"0x80004005\"");
    out = *parsed;
  }

 private:
  std::vector<std::string>& problems_;
};

std::optional<PageKind> PageKindFromName(const std::string& name) {
  if (name == "loader") return PageKind::Loader;
  if (name == "error") return PageKind::Error;
  if (name == "other") return PageKind::Other;
  return std::nullopt;
}

void ReadEnvironment(Reader& reader, const JsonValue& object, EnvironmentPlan& plan) {
  const std::string where = "environment";
  if (const JsonValue* fail = object.Find("fail")) {
    const std::string& word = fail->AsString();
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
  reader.ReadInt(object, "attempts", where, plan.Attempts, 0);
  reader.ReadHresult(object, "hresult", where, plan.Hresult);
}

void ReadController(Reader& reader, const JsonValue& object, ControllerPlan& plan) {
  const std::string where = "controller";
  if (const JsonValue* fail = object.Find("fail")) {
    const std::string& word = fail->AsString();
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

std::optional<MessageRule> ReadMessageRule(Reader& reader, const JsonValue& object, const std::string& where) {
  if (!object.IsObject()) {
    reader.Problem(where, "expected an object");
    return std::nullopt;
  }
  MessageRule rule;
  if (const JsonValue* when = object.Find("when")) {
    if (when->AsString() == "page_string") {
      rule.When = MessageTrigger::PageString;
    } else if (when->AsString() == "navigation_completed") {
      rule.When = MessageTrigger::NavigationCompleted;
    } else {
      reader.Problem(where + ".when", "expected \"page_string\" or \"navigation_completed\"; rule ignored");
      return std::nullopt;
    }
  }
  if (const JsonValue* page = object.Find("page")) {
    if (page->AsString() != "any") {
      rule.Page = PageKindFromName(page->AsString());
      if (!rule.Page) {
        reader.Problem(where + ".page", "expected \"loader\", \"error\", \"other\" or \"any\"; rule ignored");
        return std::nullopt;
      }
    }
  }
  reader.ReadText(object, "uri_prefix", where, rule.UriPrefix);
  if (const JsonValue* success = object.Find("success")) {
    if (success->IsBool()) {
      rule.Success = success->AsBool();
    } else if (!success->IsNull()) {
      reader.Problem(where + ".success", "expected true, false or null");
    }
  }
  if (object.Find("post") == nullptr) {
    reader.Problem(where, "has no \"post\"; rule ignored");
    return std::nullopt;
  }
  reader.ReadText(object, "post", where, rule.Post);
  reader.ReadBool(object, "as_json", where, rule.AsJson);
  reader.ReadInt(object, "delay_ms", where, rule.DelayMs, 0);
  reader.ReadInt(object, "times", where, rule.Times, -1);
  return rule;
}

std::optional<NavigationRule> ReadNavigationRule(Reader& reader, const JsonValue& object, const std::string& where) {
  if (!object.IsObject()) {
    reader.Problem(where, "expected an object");
    return std::nullopt;
  }
  NavigationRule rule;
  reader.ReadText(object, "uri_prefix", where, rule.UriPrefix);
  if (const JsonValue* outcomes = object.Find("outcomes")) {
    for (const JsonValue& outcome : outcomes->AsArray()) {
      const std::string& word = outcome.AsString();
      if (word == "succeed" || word == "success") {
        rule.Outcomes.push_back(NavigationOutcome::Succeed);
      } else if (word == "fail") {
        rule.Outcomes.push_back(NavigationOutcome::Fail);
      } else {
        reader.Problem(where + ".outcomes", "expected \"succeed\" or \"fail\"; entry skipped");
      }
    }
    if (!outcomes->IsArray()) reader.Problem(where + ".outcomes", "expected an array");
  }
  if (const JsonValue* repeat = object.Find("repeat")) {
    if (repeat->AsString() == "last") {
      rule.Repeat = OutcomeRepeat::Last;
    } else if (repeat->AsString() == "cycle") {
      rule.Repeat = OutcomeRepeat::Cycle;
    } else {
      reader.Problem(where + ".repeat", "expected \"last\" or \"cycle\"");
    }
  }
  reader.ReadText(object, "redirect_to", where, rule.RedirectTo);
  if (object.Find("delay_ms") != nullptr) {
    int delay = 0;
    reader.ReadInt(object, "delay_ms", where, delay, 0);
    rule.DelayMs = delay;
  }
  if (const JsonValue* requests = object.Find("requests")) {
    if (!requests->IsArray()) reader.Problem(where + ".requests", "expected an array of strings");
    for (const JsonValue& request : requests->AsArray()) {
      if (request.IsString()) {
        rule.Requests.push_back(Utf8ToWide(request.AsString()));
      } else {
        reader.Problem(where + ".requests", "expected strings; entry skipped");
      }
    }
  }
  return rule;
}

bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

}  // namespace

ScenarioLoad ParseScenario(std::string_view jsonText) {
  ScenarioLoad load;
  // A UTF-8 byte order mark is tolerated; editors like to write one.
  if (jsonText.substr(0, 3) == "\xEF\xBB\xBF") jsonText.remove_prefix(3);
  JsonParseResult parsed = ParseJson(jsonText);
  if (!parsed.Value) {
    load.Problems.push_back("scenario is not valid JSON (" + parsed.Error + "); defaults apply");
    return load;
  }
  const JsonValue& root = *parsed.Value;
  if (!root.IsObject()) {
    load.Problems.push_back("scenario is not a JSON object; defaults apply");
    return load;
  }
  Reader reader(load.Problems);
  Scenario& scenario = load.Scenario;
  if (const JsonValue* environment = root.Find("environment")) ReadEnvironment(reader, *environment, scenario.Environment);
  if (const JsonValue* controller = root.Find("controller")) ReadController(reader, *controller, scenario.Controller);
  reader.ReadBool(root, "controller2_available", "scenario", scenario.Controller2Available);
  reader.ReadBool(root, "settings3_available", "scenario", scenario.Settings3Available);
  if (const JsonValue* delays = root.Find("delays_ms")) {
    reader.ReadInt(*delays, "completion", "delays_ms", scenario.CompletionDelayMs, 0);
    reader.ReadInt(*delays, "navigation", "delays_ms", scenario.NavigationDelayMs, 0);
  }
  if (const JsonValue* messages = root.Find("messages")) {
    const auto& items = messages->AsArray();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (auto rule = ReadMessageRule(reader, items[i], "messages[" + std::to_string(i) + "]")) {
        scenario.Messages.push_back(std::move(*rule));
      }
    }
  }
  if (const JsonValue* navigations = root.Find("navigations")) {
    const auto& items = navigations->AsArray();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (auto rule = ReadNavigationRule(reader, items[i], "navigations[" + std::to_string(i) + "]")) {
        scenario.Navigations.push_back(std::move(*rule));
      }
    }
  }
  reader.ReadInt(root, "exit_after_ms", "scenario", scenario.ExitAfterMs, 0);
  return load;
}

PageKind ClassifyPage(std::wstring_view html) {
  if (html.find(L"loaderFill") != std::wstring_view::npos) return PageKind::Loader;
  if (html.find(L"retryBtn") != std::wstring_view::npos) return PageKind::Error;
  return PageKind::Other;
}

const char* PageKindName(PageKind kind) {
  switch (kind) {
    case PageKind::Loader: return "loader";
    case PageKind::Error: return "error";
    case PageKind::Other: break;
  }
  return "other";
}

PlannedNavigation PlanNavigation(std::vector<NavigationRule>& rules, std::wstring_view uri, int defaultDelayMs) {
  PlannedNavigation plan;
  plan.DelayMs = defaultDelayMs;
  for (NavigationRule& rule : rules) {
    if (!StartsWith(uri, rule.UriPrefix)) continue;
    plan.MatchedRule = true;
    if (!rule.Outcomes.empty()) {
      std::size_t index = rule.Consumed;
      if (index >= rule.Outcomes.size()) {
        index = rule.Repeat == OutcomeRepeat::Cycle ? index % rule.Outcomes.size() : rule.Outcomes.size() - 1;
      }
      plan.Success = rule.Outcomes[index] == NavigationOutcome::Succeed;
      ++rule.Consumed;
    }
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
    if (rule.Times == 0) continue;
    bool matches = false;
    if (rule.When == MessageTrigger::PageString) {
      matches = document.PageString && (!rule.Page || *rule.Page == document.Page);
    } else {
      matches = !document.PageString && StartsWith(document.Uri, rule.UriPrefix) &&
                (!rule.Success || *rule.Success == document.Success);
    }
    if (!matches) continue;
    if (rule.Times > 0) --rule.Times;
    fired.push_back(rule);
  }
  return fired;
}

}  // namespace quarvelin::standin
