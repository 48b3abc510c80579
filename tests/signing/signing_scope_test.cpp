// Which requests go out signed, decided the way a runtime decides it: the
// shell's own bring-up registers its filter and signer on the stand-in's
// scripted engine, whose filter matching is the runtime's, and the stand-in's
// journal says what headers each request went out with.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf_conversion.h"
#include "config/app_constants.h"
#include "host/webview_bring_up.h"
#include "state/shell_state.h"
#include "standin_session.h"
#include "webview/handler_object.h"

namespace quarvelin {
namespace {

using standin::testing::Json;
using standin::testing::StandInSession;

const std::string Home = WideToUtf8(std::wstring(HomeUrl));
// HomeUrl's host and port, and its host alone.
const std::string HomeAuthority = Home.substr(Home.find("://") + 3);
const std::string HomeHost = HomeAuthority.substr(0, HomeAuthority.find(':'));
const std::string OtherPort = HomeAuthority.find(":8443") == std::string::npos ? "8443" : "8444";

struct ScopeCase {
  const char* Name;
  std::string Uri;  // requested by the game's page once it has loaded
  bool Signed;
};

void PrintTo(const ScopeCase& c, std::ostream* out) { *out << c.Uri; }

// The names of the headers a request went out with.
std::vector<std::string> HeaderNames(const Json& sent) {
  std::vector<std::string> names;
  for (const Json& header : sent.at("headers")) names.push_back(header.at(0).get<std::string>());
  return names;
}

class SigningScope : public ::testing::TestWithParam<ScopeCase> {};

TEST_P(SigningScope, OnlyRequestsToTheGamesOriginCarryTheThreeHeaders) {
  Json rule = Json::object();
  rule["uri_prefix"] = Home;
  rule["requests"] = Json::array({GetParam().Uri});
  Json scenario = Json::object();
  scenario["navigations"] = Json::array({rule});
  StandInSession session(scenario.dump());
  ASSERT_NE(session.Factory(), nullptr) << "the stand-in runtime is not built";
  ShellWindow = session.Parent();
  const auto environmentCreated = EnvironmentCompletedHandler::Create(&OnEnvironmentCreated);
  ASSERT_EQ(session.Factory()(1, 1, nullptr, nullptr, environmentCreated.Get()), S_OK);
  ASSERT_TRUE(session.PumpUntil([] { return WebView != nullptr; })) << "the shell's bring-up did not finish";

  ASSERT_EQ(WebView->Navigate(Utf8ToWide(Home + "/").c_str()), S_OK);
  std::vector<Json> sent;
  const bool requested = session.PumpUntil([&] {
    sent.clear();
    for (Json& line : session.Lines("request_sent")) {
      if (line.at("uri") == GetParam().Uri) sent.push_back(line);
    }
    return !sent.empty();
  });
  WebView.Reset();
  WebViewController.Reset();
  ShellWindow = nullptr;

  ASSERT_TRUE(requested) << "the page's request never went out";
  const std::vector<std::string> expected =
      GetParam().Signed ? std::vector<std::string>{"X-Quarvelin-Client", "X-Quarvelin-Timestamp", "X-Quarvelin-Signature"}
                        : std::vector<std::string>{};
  EXPECT_EQ(HeaderNames(sent.front()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, SigningScope,
    ::testing::Values(ScopeCase{"the_games_script", Home + "/app.js", true},
                      ScopeCase{"the_games_root", Home + "/", true},
                      ScopeCase{"a_look_alike_host", "https://" + HomeHost + ".evil.test/app.js", false},
                      ScopeCase{"a_look_alike_host_without_a_path", "https://" + HomeHost + ".evil.test/", false},
                      ScopeCase{"another_port", "https://" + HomeHost + ":" + OtherPort + "/app.js", false},
                      ScopeCase{"http_on_the_same_host", "http://" + HomeAuthority + "/app.js", false},
                      ScopeCase{"another_origin", "https://cdn.other.example/lib.js", false}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace quarvelin
