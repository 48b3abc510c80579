// The stand-in runtime loaded as the loader loads it, driven as the shell
// drives it, checked through its effects and its journal.
#include <windows.h>
#include <objbase.h>
#include <wrl/client.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/format_hresult_hex.h"
#include "base/utf_conversion.h"
#include "standin_session.h"
#include "test_handler.h"

namespace quarvelin::standin::testing {
namespace {

using Microsoft::WRL::ComPtr;
using ::testing::ElementsAre;

// Home has no path, and HomeFilter is the wildcard registered as the resource filter, so requests
// to any path under Home raise WebResourceRequested.
constexpr wchar_t Home[] = L"https://play.quarvelin.example";
constexpr wchar_t HomeFilter[] = L"https://play.quarvelin.example/*";
// The two bodies matter only as identities: the journal records them as "loader" and "error", as
// later tests check.
constexpr wchar_t LoaderHtml[] = L"<html><body><div id=\"loaderFill\"></div></body></html>";
constexpr wchar_t ErrorHtml[] = L"<html><body><button id=\"retryBtn\">Try again</button></body></html>";

// Returned strings may be null, and mapping null to empty lets the log still be built.
std::string Narrow(LPCWSTR text) { return text == nullptr ? std::string() : WideToUtf8(text); }

// A journal line may have no args member. A static empty object gives every caller something to
// search, and the static lifetime makes the returned reference outlive the call.
const Json& Args(const Json& line) {
  static const Json none = Json::object();
  const auto args = line.find("args");
  return args != line.end() ? *args : none;
}

// It gives "<absent>" both for a missing key and for a non-string value, so a mismatch shows up in
// the expectation's message instead of throwing.
std::string ArgText(const Json& line, const char* key) {
  const Json& args = Args(line);
  const auto value = args.find(key);
  return value != args.end() && value->is_string() ? value->get<std::string>() : std::string("<absent>");
}

// Everything the shell's bring-up produces, with a log of the events the
// registered handlers saw, in order.
struct WebViewUnderTest {
  // These references keep the runtime's objects alive for the test's later calls and ledger
  // checks.
  ComPtr<ICoreWebView2Environment> Environment;
  ComPtr<ICoreWebView2Controller> Controller;
  ComPtr<ICoreWebView2> WebView;
  // Each registered handler appends one entry per event, such as "request", "completed ok" or
  // "message startGame".
  std::vector<std::string> Log;
};

class StandInRuntimeTest : public ::testing::Test {
 protected:
  // Calls the session's factory with a completion handler and pumps messages until the handler has
  // run. The completion's HRESULT goes to code when one is given, and the result is null when the
  // completion gave no environment.
  ComPtr<ICoreWebView2Environment> CreateEnvironment(StandInSession& session, HRESULT* code = nullptr) {
    ComPtr<ICoreWebView2Environment> environment;
    bool called = false;
    auto handler = EnvironmentHandler::Create([&](HRESULT error, ICoreWebView2Environment* created) {
      called = true;
      if (code != nullptr) *code = error;
      environment = created;
      return S_OK;
    });
    EXPECT_EQ(session.Factory()(1, 1, nullptr, nullptr, handler.Get()), S_OK);
    handler.Reset();  // as the shell does: from here on only the runtime holds it
    EXPECT_TRUE(session.PumpUntil([&] { return called; }));
    return environment;
  }

  // Follows the same pattern as CreateEnvironment for the controller, using the session's parent
  // window as the host.
  ComPtr<ICoreWebView2Controller> CreateController(StandInSession& session, ICoreWebView2Environment* environment,
                                                   HRESULT* code = nullptr) {
    ComPtr<ICoreWebView2Controller> controller;
    bool called = false;
    auto handler = ControllerHandler::Create([&](HRESULT error, ICoreWebView2Controller* created) {
      called = true;
      if (code != nullptr) *code = error;
      controller = created;
      return S_OK;
    });
    // The call must return S_OK at once, and the controller itself arrives only through the
    // handler once messages are pumped.
    EXPECT_EQ(environment->CreateCoreWebView2Controller(session.Parent(), handler.Get()), S_OK);
    handler.Reset();  // as the shell does: from here on only the runtime holds it
    EXPECT_TRUE(session.PumpUntil([&] { return called; }));
    return controller;
  }

  // The shell's bring-up, in its order, with handlers that log what they see.
  void BringUp(StandInSession& session, WebViewUnderTest& underTest) {
    underTest.Environment = CreateEnvironment(session);
    ASSERT_TRUE(underTest.Environment);
    underTest.Controller = CreateController(session, underTest.Environment.Get());
    ASSERT_TRUE(underTest.Controller);
    // The rest of the bring-up works on this web view, so failing here ends it.
    ASSERT_EQ(underTest.Controller->get_CoreWebView2(&underTest.WebView), S_OK);
    ComPtr<ICoreWebView2Controller2> controller2;
    // Controller2 and Settings3 are queried rather than assumed because a scenario can withhold
    // them. When one is withheld, its setter is skipped and never appears in the journal.
    if (SUCCEEDED(underTest.Controller.As(&controller2))) {
      // The last three components, 16, 16, 20, are the colour the painting test later reads back
      // from a pixel, and 20 is the "b" argument the journal test checks.
      controller2->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{255, 16, 16, 20});
    }
    ComPtr<ICoreWebView2Settings> settings;
    ASSERT_EQ(underTest.WebView->get_Settings(&settings), S_OK);
    settings->put_AreDevToolsEnabled(FALSE);
    settings->put_AreDefaultContextMenusEnabled(FALSE);
    ComPtr<ICoreWebView2Settings3> settings3;
    if (SUCCEEDED(settings.As(&settings3))) settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
    // The filter is registered before any handler, which is the order the journal test expects.
    underTest.WebView->AddWebResourceRequestedFilter(HomeFilter, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);

    std::vector<std::string>& log = underTest.Log;
    // One token is reused for every registration, because no handler is ever removed and the
    // values are never read.
    EventRegistrationToken token{};
    // The handler sets three headers on each filtered request, and the journal's request_sent line
    // lists them in this order.
    const auto request = RequestHandler::Create([&log](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
      ComPtr<ICoreWebView2WebResourceRequest> request;
      ComPtr<ICoreWebView2HttpRequestHeaders> headers;
      args->get_Request(&request);
      request->get_Headers(&headers);
      headers->SetHeader(L"X-Quarvelin-Client", L"desktop-app");
      headers->SetHeader(L"X-Quarvelin-Timestamp", L"1700000000");
      headers->SetHeader(L"X-Quarvelin-Signature", L"ab");
      log.push_back("request");
      return S_OK;
    });
    // The local handler references end with BringUp, so from then on only the runtime's references
    // keep these handlers alive.
    underTest.WebView->add_WebResourceRequested(request.Get(), &token);
    const auto starting = StartingHandler::Create([&log](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
      LPWSTR uri = nullptr;
      // The URI is allocated by the runtime and freed by the caller with CoTaskMemFree, as the
      // allocator test checks directly.
      args->get_Uri(&uri);
      log.push_back("starting " + Narrow(uri));
      CoTaskMemFree(uri);
      return S_OK;
    });
    underTest.WebView->add_NavigationStarting(starting.Get(), &token);
    const auto completed = CompletedHandler::Create([&log](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
      BOOL success = FALSE;
      args->get_IsSuccess(&success);
      log.push_back(success ? "completed ok" : "completed failed");
      return S_OK;
    });
    underTest.WebView->add_NavigationCompleted(completed.Get(), &token);
    const auto message = MessageHandler::Create([&log](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
      LPWSTR text = nullptr;
      const HRESULT result = args->TryGetWebMessageAsString(&text);
      // When the string form fails, the entry records the HRESULT and whether a text pointer came
      // back, e.g. "message 0x80070057 null" for a message posted as JSON.
      log.push_back("message " + (SUCCEEDED(result) ? Narrow(text) : FormatHresult(result) + (text ? " text" : " null")));
      CoTaskMemFree(text);
      return S_OK;
    });
    underTest.WebView->add_WebMessageReceived(message.Get(), &token);
    // Bounds are set last, after the four event registrations, which matches the call order the
    // journal test lists.
    underTest.Controller->put_Bounds(RECT{0, 0, 640, 400});
  }
};

TEST_F(StandInRuntimeTest, EnvironmentCompletesLaterFromTheMessageLoopOnTheCallingThread) {
  StandInSession session;
  ASSERT_NE(session.Factory(), nullptr);
  bool called = false;
  DWORD thread = 0;
  ComPtr<ICoreWebView2Environment> environment;
  const auto handler = EnvironmentHandler::Create([&](HRESULT error, ICoreWebView2Environment* created) {
    called = true;
    thread = GetCurrentThreadId();
    EXPECT_EQ(error, S_OK);
    environment = created;
    return S_OK;
  });
  EXPECT_EQ(session.Factory()(1, 1, nullptr, nullptr, handler.Get()), S_OK);
  // The completion must wait for the message loop and must not run inside the factory call.
  EXPECT_FALSE(called) << "the completion ran inside the factory call";
  // The count is 2: the test's own reference plus the runtime's, held while the callback is
  // pending.
  EXPECT_EQ(handler->ReferenceCount(), 2u) << "the runtime holds the handler while the completion is pending";
  ASSERT_TRUE(session.PumpUntil([&] { return called; }));
  EXPECT_EQ(thread, GetCurrentThreadId());
  EXPECT_TRUE(environment);
  // Back at 1, the count shows the runtime dropped its reference as soon as the callback returned.
  EXPECT_EQ(handler->ReferenceCount(), 1u) << "the runtime released the handler once it was called";
  using CanUnload = HRESULT(STDAPICALLTYPE*)();
  // DllCanUnloadNow is looked up in the loaded module the way COM looks it up, and S_FALSE means
  // the module still has live objects, here the environment.
  auto canUnload = reinterpret_cast<CanUnload>(reinterpret_cast<void*>(GetProcAddress(session.Module(), "DllCanUnloadNow")));
  ASSERT_NE(canUnload, nullptr);
  EXPECT_EQ(canUnload(), S_FALSE) << "an environment is still alive";
}

TEST_F(StandInRuntimeTest, JournalsTheBringUpCallsInTheOrderMade) {
  StandInSession session;
  WebViewUnderTest underTest;
  BringUp(session, underTest);
  underTest.WebView->NavigateToString(LoaderHtml);
  // Two entries, starting and completed, mean the page string's navigation has finished.
  ASSERT_TRUE(session.PumpUntil([&] { return underTest.Log.size() >= 2; }));

  std::vector<std::string> names;
  // Lines("call") keeps only call lines in journal order, so the names are exactly the calls the
  // bring-up made, including the two QueryInterface calls that As made.
  for (const Json& line : session.Lines("call")) names.push_back(line.at("name").get<std::string>());
  EXPECT_THAT(names, ElementsAre("Factory", "ICoreWebView2Environment::CreateCoreWebView2Controller",
                                 "ICoreWebView2Controller::get_CoreWebView2", "ICoreWebView2Controller::QueryInterface",
                                 "ICoreWebView2Controller2::put_DefaultBackgroundColor", "ICoreWebView2::get_Settings",
                                 "ICoreWebView2Settings::put_AreDevToolsEnabled",
                                 "ICoreWebView2Settings::put_AreDefaultContextMenusEnabled",
                                 "ICoreWebView2Settings::QueryInterface",
                                 "ICoreWebView2Settings3::put_AreBrowserAcceleratorKeysEnabled",
                                 "ICoreWebView2::AddWebResourceRequestedFilter", "ICoreWebView2::add_WebResourceRequested",
                                 "ICoreWebView2::add_NavigationStarting", "ICoreWebView2::add_NavigationCompleted",
                                 "ICoreWebView2::add_WebMessageReceived", "ICoreWebView2Controller::put_Bounds",
                                 "ICoreWebView2::NavigateToString"));
  const auto query = session.Lines("call", "ICoreWebView2Controller::QueryInterface");
  ASSERT_EQ(query.size(), 1u);
  // The journal records the interface id as text together with the interface name, so the query
  // can be read without a lookup.
  EXPECT_EQ(ArgText(query[0], "iid"), "c979903e-d4ca-4228-92eb-47ee3fa96eab");
  EXPECT_EQ(ArgText(query[0], "interface"), "ICoreWebView2Controller2");
  const auto page = session.Lines("call", "ICoreWebView2::NavigateToString");
  ASSERT_EQ(page.size(), 1u);
  // The page is recorded by which HTML was given, not by its content.
  EXPECT_EQ(ArgText(page[0], "page"), "loader");
  const auto colour = session.Lines("call", "ICoreWebView2Controller2::put_DefaultBackgroundColor");
  ASSERT_EQ(colour.size(), 1u);
  // The colour's components are journaled by name, so b holds the 20 that BringUp set.
  EXPECT_EQ(Args(colour[0]).at("b"), 20);
  // Every line is JSON with a time stamp that never goes back.
  double last = -1;
  // RawJournalLines gives unparsed text, and parsing without exceptions turns a non-JSON line into
  // a failed check instead of a throw.
  for (const std::string& raw : session.RawJournalLines()) {
    const Json parsed = Json::parse(raw, nullptr, false);
    ASSERT_TRUE(parsed.is_object()) << raw;
    ASSERT_TRUE(parsed.contains("t_ms") && parsed["t_ms"].is_number()) << raw;
    const double tMs = parsed["t_ms"].get<double>();
    // Equal stamps pass, and only a decrease fails.
    EXPECT_GE(tMs, last) << raw;
    last = tMs;
  }
}

TEST_F(StandInRuntimeTest, EventLinePrecedesTheCallsItsHandlerMade) {
  StandInSession session;
  WebViewUnderTest underTest;
  BringUp(session, underTest);
  const auto lines = session.JournalLines();
  std::vector<std::string> sequence;
  for (const Json& line : lines) {
    // Non-object lines get an empty name, so they are skipped instead of throwing.
    const std::string name = line.is_object() ? line.value("name", "") : "";
    // Keeping just these two names makes the check independent of every other line. It shows that
    // the event line is written before the call CreateController's code made in response to it.
    if (name == "EnvironmentCompleted" || name == "ICoreWebView2Environment::CreateCoreWebView2Controller") {
      sequence.push_back(name);
    }
  }
  EXPECT_THAT(sequence, ElementsAre("EnvironmentCompleted", "ICoreWebView2Environment::CreateCoreWebView2Controller"));
}

TEST_F(StandInRuntimeTest, EveryNavigationStartsThenCompletes) {
  StandInSession session;
  WebViewUnderTest underTest;
  BringUp(session, underTest);
  underTest.WebView->NavigateToString(LoaderHtml);
  ASSERT_TRUE(session.PumpUntil([&] { return underTest.Log.size() >= 2; }));
  underTest.WebView->Navigate(L"https://other.example/");
  ASSERT_TRUE(session.PumpUntil([&] { return underTest.Log.size() >= 4; }));
  // Each navigation raises exactly one starting and one completed event, in order and without
  // overlap. The second URI is outside the filter, so it raises no request.
  EXPECT_THAT(underTest.Log, ElementsAre("starting about:blank", "completed ok", "starting https://other.example/",
                                          "completed ok"));
}

TEST_F(StandInRuntimeTest, ReturnedStringsComeFromTheTaskAllocator) {
  // The scenario posts a message once the loader page is shown, so the same navigation yields both
  // a URI and a message string to check.
  StandInSession session(R"({"messages":[{"when":"page_string","page":"loader","post":"startGame"}]})");
  WebViewUnderTest underTest;
  BringUp(session, underTest);
  ComPtr<IMalloc> allocator;
  ASSERT_EQ(CoGetMalloc(1, &allocator), S_OK);
  int checked = 0;
  EventRegistrationToken token{};
  const auto starting = StartingHandler::Create([&](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
    LPWSTR uri = nullptr;
    EXPECT_EQ(args->get_Uri(&uri), S_OK);
    // DidAlloc returning 1 means the block came from COM's task allocator, so the caller's
    // CoTaskMemFree matches it. GetSize must equal the characters plus the terminator.
    EXPECT_EQ(allocator->DidAlloc(uri), 1);
    EXPECT_EQ(allocator->GetSize(uri), (wcslen(uri) + 1) * sizeof(wchar_t));
    CoTaskMemFree(uri);
    ++checked;
    return S_OK;
  });
  underTest.WebView->add_NavigationStarting(starting.Get(), &token);
  const auto message = MessageHandler::Create([&](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
    LPWSTR text = nullptr;
    EXPECT_EQ(args->TryGetWebMessageAsString(&text), S_OK);
    EXPECT_EQ(allocator->DidAlloc(text), 1);
    EXPECT_STREQ(text, L"startGame");
    CoTaskMemFree(text);
    ++checked;
    return S_OK;
  });
  underTest.WebView->add_WebMessageReceived(message.Get(), &token);
  underTest.WebView->NavigateToString(LoaderHtml);
  // Two checks means one NavigationStarting and one message passed through the handlers.
  EXPECT_TRUE(session.PumpUntil([&] { return checked >= 2; }));
}

TEST_F(StandInRuntimeTest, FilteredRequestsRaiseTheEventAndGoOutWithTheHeadersSet) {
  // Navigating under this prefix issues two more requests, one under the filter and one outside
  // it.
  StandInSession session(R"({"navigations":[{"uri_prefix":"https://play.quarvelin.example",
      "requests":["https://play.quarvelin.example/app.js","https://cdn.other.example/lib.js"]}]})");
  WebViewUnderTest underTest;
  BringUp(session, underTest);
  underTest.WebView->Navigate(L"https://play.quarvelin.example/");
  ASSERT_TRUE(session.PumpUntil([&] { return underTest.Log.size() >= 4; }));
  // The two "request" entries are the document and the script under the filter, and the request
  // outside it raises no event.
  EXPECT_THAT(underTest.Log, ElementsAre("starting https://play.quarvelin.example/", "request", "request",
                                          "completed ok"));

  const auto raised = session.Lines("event", "WebResourceRequested");
  ASSERT_EQ(raised.size(), 2u);
  EXPECT_EQ(ArgText(raised[0], "uri"), "https://play.quarvelin.example/");
  EXPECT_EQ(ArgText(raised[1], "uri"), "https://play.quarvelin.example/app.js");
  const auto sent = session.Lines("request_sent");
  // All three requests are journaled as sent, whether or not the event was raised.
  ASSERT_EQ(sent.size(), 3u);
  const Json& headers = sent[0].at("headers");
  ASSERT_EQ(headers.size(), 3u);
  // Headers appear in the order the handler set them.
  EXPECT_EQ(headers.at(0), Json::array({"X-Quarvelin-Client", "desktop-app"}));
  EXPECT_EQ(headers.at(1).at(0), "X-Quarvelin-Timestamp");
  EXPECT_EQ(headers.at(2).at(0), "X-Quarvelin-Signature");
  EXPECT_EQ(sent[2].at("uri"), "https://cdn.other.example/lib.js");
  // The request outside the filter went out with no headers because no handler saw it.
  EXPECT_EQ(sent[2].at("headers"), Json::array());
}

TEST_F(StandInRuntimeTest, TheOriginWithoutAPathIsRequestedAsItsRootAndMatchesTheFilter) {
  StandInSession session;
  WebViewUnderTest underTest;
  BringUp(session, underTest);
  underTest.WebView->Navigate(Home);
  ASSERT_TRUE(session.PumpUntil([&] { return underTest.Log.size() >= 3; }));
  // Home has no path, yet NavigationStarting reports it with a trailing slash. That root URI
  // matches the slash-star filter, so one request event fires.
  EXPECT_THAT(underTest.Log, ElementsAre("starting https://play.quarvelin.example/", "request", "completed ok"));
  const auto navigate = session.Lines("call", "ICoreWebView2::Navigate");
  ASSERT_EQ(navigate.size(), 1u);
  // The journal keeps the URI as the caller passed it, while the event reports the normalised one.
  EXPECT_EQ(ArgText(navigate[0], "uri"), "https://play.quarvelin.example") << "the call is journaled as made";
}

TEST_F(StandInRuntimeTest, PageStringsRaiseNoRequestsUnderTheFilter) {
  StandInSession session;
  WebViewUnderTest underTest;
  BringUp(session, underTest);
  underTest.WebView->NavigateToString(ErrorHtml);
  ASSERT_TRUE(session.PumpUntil([&] { return underTest.Log.size() >= 2; }));
  // A page string raises no WebResourceRequested even though the filter covers every resource
  // context.
  EXPECT_TRUE(session.Lines("event", "WebResourceRequested").empty());
  const auto page = session.Lines("call", "ICoreWebView2::NavigateToString");
  ASSERT_EQ(page.size(), 1u);
  // The journal names the error HTML "error", just as it names the loader HTML "loader".
  EXPECT_EQ(ArgText(page[0], "page"), "error");
}

// A runtime takes at most 2 MiB of UTF-16 text through NavigateToString; the
// stand-in must refuse more, or an oversized page passes every test here.
TEST_F(StandInRuntimeTest, PageStringsPastTwoMebibytesAreRefusedAndNothingIsShown) {
  StandInSession session;
  WebViewUnderTest underTest;
  BringUp(session, underTest);
  // At two bytes per wide character, 1024 * 1024 characters are exactly 2 MiB, and one more
  // character goes over.
  const std::wstring atLimit(1024 * 1024, L'a');
  const std::wstring pastLimit(1024 * 1024 + 1, L'a');
  // The oversized call fails at once with E_INVALIDARG and starts no navigation, so only the call
  // at the limit produces events.
  EXPECT_EQ(underTest.WebView->NavigateToString(pastLimit.c_str()), E_INVALIDARG);
  EXPECT_EQ(underTest.WebView->NavigateToString(atLimit.c_str()), S_OK);
  ASSERT_TRUE(session.PumpUntil([&] { return underTest.Log.size() >= 2; }));
  EXPECT_THAT(underTest.Log, ElementsAre("starting about:blank", "completed ok"));
  const auto calls = session.Lines("call", "ICoreWebView2::NavigateToString");
  ASSERT_EQ(calls.size(), 2u);
  // Both calls are journaled with their HRESULT as hex text, including the refused one.
  EXPECT_EQ(calls[0].at("result"), "0x80070057");
  EXPECT_EQ(calls[1].at("result"), "0x00000000");
}

TEST_F(StandInRuntimeTest, ANewNavigationCompletesThePendingOneUnsuccessfullyBeforeItStarts) {
  // A 200 ms navigation delay keeps the first navigation pending while the second one is started.
  StandInSession session(R"({"delays_ms":{"navigation":200}})");
  WebViewUnderTest underTest;
  BringUp(session, underTest);
  underTest.WebView->Navigate(L"https://play.quarvelin.example/");
  // The starting event and the document request come at once, while the completion waits for the
  // delay.
  ASSERT_TRUE(session.PumpUntil([&] { return underTest.Log.size() >= 2; }));  // started, document request
  underTest.WebView->Navigate(L"https://play.quarvelin.example/");
  ASSERT_TRUE(session.PumpUntil([&] { return underTest.Log.size() >= 6; }));
  // The pending navigation completes unsuccessfully before the new one's starting event, and then
  // the new one runs through to success.
  EXPECT_THAT(underTest.Log,
              ElementsAre("starting https://play.quarvelin.example/", "request", "completed failed",
                          "starting https://play.quarvelin.example/", "request", "completed ok"));
}

TEST_F(StandInRuntimeTest, OutcomesAreConsumedPerNavigationAndARedirectStartsAgain) {
  StandInSession session(R"({"navigations":[
      {"uri_prefix":"https://play.quarvelin.example","outcomes":["fail","succeed"],"repeat":"last"},
      {"uri_prefix":"https://old.example","redirect_to":"https://new.example/"}]})");
  WebViewUnderTest underTest;
  BringUp(session, underTest);
  for (int i = 0; i < 3; ++i) {
    underTest.Log.clear();
    underTest.WebView->Navigate(L"https://play.quarvelin.example/");
    ASSERT_TRUE(session.PumpUntil([&] { return underTest.Log.size() >= 3; }));
    // On attempt 0 the navigation takes "fail" and on attempt 1 it takes "succeed". On attempt 2
    // the list is used up, so the last outcome, "succeed", repeats.
    EXPECT_EQ(underTest.Log.back(), i == 0 ? "completed failed" : "completed ok") << "navigation " << i;
  }
  underTest.Log.clear();
  underTest.WebView->Navigate(L"https://old.example/");
  ASSERT_TRUE(session.PumpUntil([&] { return underTest.Log.size() >= 3; }));
  // A redirect raises NavigationStarting again for the new URI without completing the old one, and
  // neither URI is under the filter, so there are no requests.
  EXPECT_THAT(underTest.Log, ElementsAre("starting https://old.example/", "starting https://new.example/",
                                          "completed ok"));
  const auto starts = session.Lines("event", "NavigationStarting");
  ASSERT_GE(starts.size(), 2u);
  // The latest starting event is the redirected one and carries the flag.
  EXPECT_EQ(Args(starts.back()).at("is_redirected"), true);
  EXPECT_EQ(ArgText(session.Lines("event", "NavigationCompleted").back(), "uri"), "https://new.example/");
}

TEST_F(StandInRuntimeTest, PageMessagesArePostedAsStringsOrAsJson) {
  // There are three rules: a delayed string after the loader page, a message posted as JSON after
  // the error page, and a one-time message after a successful navigation under the prefix.
  StandInSession session(R"({"messages":[
      {"when":"page_string","page":"loader","post":"startGame","delay_ms":20},
      {"when":"page_string","page":"error","post":"{\"retry\":true}","as_json":true},
      {"when":"navigation_completed","uri_prefix":"https://play.quarvelin.example","success":true,"post":"again","times":1}]})");
  WebViewUnderTest underTest;
  BringUp(session, underTest);
  underTest.WebView->NavigateToString(LoaderHtml);
  ASSERT_TRUE(session.PumpUntil([&] { return underTest.Log.size() >= 3; }));
  underTest.WebView->NavigateToString(ErrorHtml);
  ASSERT_TRUE(session.PumpUntil([&] { return underTest.Log.size() >= 6; }));
  // Both navigations match the third rule, but "times":1 limits "again" to the first. Fixed-length
  // pumps are used because the test does not wait on a log size here.
  for (int i = 0; i < 2; ++i) {
    underTest.WebView->Navigate(L"https://play.quarvelin.example/");
    session.PumpFor(std::chrono::milliseconds(150));
  }
  // The JSON message has no string form, so TryGetWebMessageAsString fails with E_INVALIDARG and
  // yields a null pointer.
  EXPECT_THAT(underTest.Log,
              ElementsAre("starting about:blank", "completed ok", "message startGame", "starting about:blank",
                          "completed ok", "message 0x80070057 null", "starting https://play.quarvelin.example/",
                          "request", "completed ok", "message again", "starting https://play.quarvelin.example/",
                          "request", "completed ok"));
}

// The string form stops at an embedded NUL; the JSON form shows all of it,
// which is how a host tells "startGame" from "startGame" plus hidden text.
TEST_F(StandInRuntimeTest, TheJsonFormQuotesAStringWholeAndGivesJsonAsPosted) {
  StandInSession session(R"({"messages":[
      {"when":"page_string","page":"loader","post":"startGame\u0000x\"","delay_ms":20},
      {"when":"page_string","page":"error","post":"{\"retry\":true}","as_json":true}]})");
  WebViewUnderTest underTest;
  BringUp(session, underTest);
  std::vector<std::string> json;
  EventRegistrationToken token{};
  // This handler reads the JSON form, next to BringUp's handler, which reads the string form of
  // the same messages.
  const auto handler = MessageHandler::Create([&json](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
    LPWSTR text = nullptr;
    const HRESULT result = args->get_WebMessageAsJson(&text);
    json.push_back(SUCCEEDED(result) ? Narrow(text) : FormatHresult(result));
    CoTaskMemFree(text);
    return S_OK;
  });
  underTest.WebView->add_WebMessageReceived(handler.Get(), &token);
  underTest.WebView->NavigateToString(LoaderHtml);
  ASSERT_TRUE(session.PumpUntil([&] { return json.size() >= 1; }));
  underTest.WebView->NavigateToString(ErrorHtml);
  ASSERT_TRUE(session.PumpUntil([&] { return json.size() >= 2; }));
  // The string post comes back as a quoted JSON string with the NUL and the quote escaped, while
  // the as_json post comes back verbatim.
  EXPECT_THAT(json, ElementsAre("\"startGame\\u0000x\\\"\"", "{\"retry\":true}"));
  // Log[2] is BringUp's entry for the same message.
  EXPECT_EQ(underTest.Log[2], "message startGame") << "the string form ends at the NUL";
}

TEST_F(StandInRuntimeTest, AMessageFromAPageThatHasBeenReplacedIsDropped) {
  // The message falls due 300 ms after the loader page, and the test replaces that page well
  // before then.
  StandInSession session(R"({"messages":[{"when":"page_string","page":"loader","post":"startGame","delay_ms":300}]})");
  WebViewUnderTest underTest;
  BringUp(session, underTest);
  underTest.WebView->NavigateToString(LoaderHtml);
  ASSERT_TRUE(session.PumpUntil([&] { return underTest.Log.size() >= 2; }));
  underTest.WebView->Navigate(L"https://other.example/");
  // 500 ms passes the message's due time, yet nothing arrives because the page it belonged to has
  // gone.
  session.PumpFor(std::chrono::milliseconds(500));
  EXPECT_THAT(underTest.Log, ElementsAre("starting about:blank", "completed ok", "starting https://other.example/",
                                          "completed ok"));
}

TEST_F(StandInRuntimeTest, AHandlerThatPumpsMessagesGetsNoDeliveryInsideIt) {
  // A 5 ms delay makes the completion fall due while the starting handler is still pumping
  // messages.
  StandInSession session(R"({"delays_ms":{"navigation":5}})");
  WebViewUnderTest underTest;
  BringUp(session, underTest);
  bool inside = false;
  bool completedInside = false;
  bool completed = false;
  EventRegistrationToken token{};
  const auto starting = StartingHandler::Create([&](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*) {
    inside = true;
    session.PumpFor(std::chrono::milliseconds(150));  // a modal loop, as a message box would run
    inside = false;
    return S_OK;
  });
  underTest.WebView->add_NavigationStarting(starting.Get(), &token);
  const auto done = CompletedHandler::Create([&](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*) {
    // Once a completion is seen during the starting handler, the flag stays true.
    completedInside = completedInside || inside;
    completed = true;
    return S_OK;
  });
  underTest.WebView->add_NavigationCompleted(done.Get(), &token);
  underTest.WebView->Navigate(L"https://other.example/");
  ASSERT_TRUE(session.PumpUntil([&] { return completed; }));
  // The completion must wait until the starting handler returns, even though it fell due while
  // messages were pumped inside that handler.
  EXPECT_FALSE(completedInside);
}

TEST_F(StandInRuntimeTest, ExitAfterClosesTheWindowsWhenNoControllerCameUp) {
  // Every attempt fails at once, so no controller ever exists, and after 50 ms the runtime is
  // expected to close the session's windows.
  StandInSession session(R"({"exit_after_ms":50,"environment":{"fail":"immediate","attempts":9}})");
  ShowWindow(session.Parent(), SW_SHOW);
  const auto handler = EnvironmentHandler::Create([](HRESULT, ICoreWebView2Environment*) { return S_OK; });
  // With no hresult in the scenario, the immediate failure is returned from the factory as E_FAIL.
  EXPECT_EQ(session.Factory()(1, 1, nullptr, nullptr, handler.Get()), E_FAIL);
  // The 3 s limit bounds the wait, and IsWindow turning false means the parent window was
  // destroyed.
  EXPECT_TRUE(session.PumpUntil([&] { return !IsWindow(session.Parent()); }, std::chrono::seconds(3)));
}

// Each case gives the factory's return value and the completion's HRESULT for two attempts in one
// session.
struct CreationFailureCase {
  const char* Name;
  const char* Scenario;
  HRESULT FirstFactoryResult;
  HRESULT FirstCompletion;    // when the factory succeeded
  HRESULT SecondFactoryResult;
  HRESULT SecondCompletion;
};

class StandInCreationFailureTest : public StandInRuntimeTest,
                                   public ::testing::WithParamInterface<CreationFailureCase> {};

TEST_P(StandInCreationFailureTest, FailsAsManyTimesAsAskedThenWorks) {
  const CreationFailureCase& c = GetParam();
  StandInSession session(c.Scenario);
  const HRESULT factoryResults[] = {c.FirstFactoryResult, c.SecondFactoryResult};
  const HRESULT completions[] = {c.FirstCompletion, c.SecondCompletion};
  // Both attempts share one session, so the scenario's failure count carries over from the first
  // attempt to the second.
  for (int attempt = 0; attempt < 2; ++attempt) {
    int calls = 0;
    HRESULT code = S_OK;
    bool hadEnvironment = false;
    const auto handler = EnvironmentHandler::Create([&](HRESULT error, ICoreWebView2Environment* environment) {
      ++calls;
      code = error;
      hadEnvironment = environment != nullptr;
      return S_OK;
    });
    EXPECT_EQ(session.Factory()(1, 1, nullptr, nullptr, handler.Get()), factoryResults[attempt]) << "attempt " << attempt;
    // A fixed pump is used instead of PumpUntil because a failed factory call is expected to
    // produce no callback to wait for.
    session.PumpFor(std::chrono::milliseconds(100));
    if (SUCCEEDED(factoryResults[attempt])) {
      EXPECT_EQ(calls, 1);
      EXPECT_EQ(code, completions[attempt]) << "attempt " << attempt;
      EXPECT_EQ(hadEnvironment, SUCCEEDED(completions[attempt]));
    } else {
      EXPECT_EQ(calls, 0) << "a factory that failed at once must not call the handler";
    }
    // After each attempt the count is back to 1, the test's own reference, whether the handler was
    // called or the factory failed.
    EXPECT_EQ(handler->ReferenceCount(), 1u) << "the runtime kept a reference to the handler";
  }
}

// Without "attempts", a failure applies only to the first attempt, as Immediate and Later show,
// and LaterTwice fails both. The hresult text is the HRESULT seen: 0x80070005 reaches the caller
// as E_ACCESSDENIED.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, StandInCreationFailureTest,
    ::testing::Values(
        CreationFailureCase{"None", "{}", S_OK, S_OK, S_OK, S_OK},
        CreationFailureCase{"Immediate", R"({"environment":{"fail":"immediate","hresult":"0x80070005"}})",
                            E_ACCESSDENIED, S_OK, S_OK, S_OK},
        CreationFailureCase{"Later", R"({"environment":{"fail":"later","hresult":"0x80004005"}})", S_OK, E_FAIL, S_OK,
                            S_OK},
        CreationFailureCase{"LaterTwice", R"({"environment":{"fail":"later","attempts":2,"hresult":"0x8007000E"}})",
                            S_OK, E_OUTOFMEMORY, S_OK, E_OUTOFMEMORY}),
    [](const ::testing::TestParamInfo<CreationFailureCase>& info) { return std::string(info.param.Name); });

TEST_F(StandInRuntimeTest, ControllerCreationCanFailLater) {
  StandInSession session(R"({"controller":{"fail":"later","hresult":"0x80004004"}})");
  auto environment = CreateEnvironment(session);
  ASSERT_TRUE(environment);
  HRESULT code = S_OK;
  auto controller = CreateController(session, environment.Get(), &code);
  // The scenario's hresult, 0x80004004, reaches the completion as E_ABORT, along with a null
  // controller.
  EXPECT_EQ(code, E_ABORT);
  EXPECT_FALSE(controller);
}

struct OptionalInterfaceCase {
  const char* Name;
  const char* Scenario;
  bool Controller2;
  bool Settings3;
};

class StandInOptionalInterfaceTest : public StandInRuntimeTest,
                                     public ::testing::WithParamInterface<OptionalInterfaceCase> {};

TEST_P(StandInOptionalInterfaceTest, AnswersForTheOptionalInterfacesAsTheScenarioSays) {
  StandInSession session(GetParam().Scenario);
  auto environment = CreateEnvironment(session);
  ASSERT_TRUE(environment);
  auto controller = CreateController(session, environment.Get());
  ASSERT_TRUE(controller);
  ComPtr<ICoreWebView2Controller2> controller2;
  EXPECT_EQ(SUCCEEDED(controller.As(&controller2)), GetParam().Controller2);
  ComPtr<ICoreWebView2> webView;
  ASSERT_EQ(controller->get_CoreWebView2(&webView), S_OK);
  ComPtr<ICoreWebView2Settings> settings;
  ASSERT_EQ(webView->get_Settings(&settings), S_OK);
  ComPtr<ICoreWebView2Settings2> settings2;
  // Settings2 must be present in every case, whatever the scenario says.
  EXPECT_EQ(settings.As(&settings2), S_OK) << "the second revision is always there";
  ComPtr<ICoreWebView2Settings3> settings3;
  const HRESULT asked = settings.As(&settings3);
  EXPECT_EQ(SUCCEEDED(asked), GetParam().Settings3);
  if (FAILED(asked)) {
    // A withheld interface must be refused with E_NOINTERFACE, the usual QueryInterface answer,
    // and not with some other failure.
    EXPECT_EQ(asked, E_NOINTERFACE);
  }
}

// An empty scenario leaves both optional interfaces available, as the Both case shows.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, StandInOptionalInterfaceTest,
    ::testing::Values(OptionalInterfaceCase{"Both", "{}", true, true},
                      OptionalInterfaceCase{"NoController2", R"({"controller2_available":false})", false, true},
                      OptionalInterfaceCase{"NoSettings3", R"({"settings3_available":false})", true, false}),
    [](const ::testing::TestParamInfo<OptionalInterfaceCase>& info) { return std::string(info.param.Name); });

TEST_F(StandInRuntimeTest, AMalformedScenarioIsJournaledAndTheDefaultsApply) {
  // The scenario text stops after a comma, so it is not valid JSON.
  StandInSession session(R"({"environment": {"fail": "immediate",)");
  std::vector<std::string> problems;
  for (const Json& note : session.Lines("note")) {
    const std::string text = note.at("text").get<std::string>();
    // rfind from position 0 matches only a prefix, which picks out the scenario problem notes.
    if (text.rfind("scenario problem: ", 0) == 0) problems.push_back(text);
  }
  // One line that says what is wrong and where, so the file can be mended.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_THAT(problems[0], ::testing::HasSubstr("not valid JSON"));
  EXPECT_THAT(problems[0], ::testing::HasSubstr("line 1, column 38"));
  // The broken text's immediate failure is not applied, so the environment is created as usual.
  EXPECT_TRUE(CreateEnvironment(session)) << "defaults: the environment is created";
}

TEST_F(StandInRuntimeTest, TheWebViewWindowSitsAtTheBoundsInTheBackgroundColour) {
  StandInSession session;
  WebViewUnderTest underTest;
  BringUp(session, underTest);
  // The parent is shown so the child window can paint.
  ShowWindow(session.Parent(), SW_SHOW);
  underTest.Controller->put_Bounds(RECT{10, 20, 310, 220});
  // The web view's window is found by its class name as a child of the session's parent.
  HWND child = FindWindowExW(session.Parent(), nullptr, L"QuarvelinStandInWebView", nullptr);
  ASSERT_NE(child, nullptr);
  RECT rect{};
  GetWindowRect(child, &rect);
  // GetWindowRect gives screen coordinates, and mapping both corners into the parent's client
  // space makes them comparable with the bounds set.
  MapWindowPoints(HWND_DESKTOP, session.Parent(), reinterpret_cast<POINT*>(&rect), 2);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 20);
  EXPECT_EQ(rect.right, 310);
  EXPECT_EQ(rect.bottom, 220);
  // UpdateWindow paints now, and the short pump lets queued messages run before a pixel is read.
  UpdateWindow(child);
  session.PumpFor(std::chrono::milliseconds(50));
  HDC dc = GetDC(child);
  const COLORREF pixel = GetPixel(dc, 150, 50);
  ReleaseDC(child, dc);
  // The pixel must be the background colour set in BringUp, red 16, green 16, blue 20.
  EXPECT_EQ(pixel, RGB(16, 16, 20));
}

TEST_F(StandInRuntimeTest, TheLedgerBalancesOnceEverythingIsReleased) {
  StandInSession session;
  {
    // Ending this scope releases the environment, controller and web view references the struct
    // holds.
    WebViewUnderTest underTest;
    BringUp(session, underTest);
    underTest.WebView->NavigateToString(LoaderHtml);
    ASSERT_TRUE(session.PumpUntil([&] { return underTest.Log.size() >= 2; }));
    // The environment is released first, so the first ledger line shows only the controller, the
    // web view and the settings.
    underTest.Environment.Reset();
    ComPtr<ICoreWebView2Settings> extra;
    // The extra settings reference makes the first ledger line unbalanced.
    underTest.WebView->get_Settings(&extra);
    session.WriteLedger();  // controller, web view and a settings reference held
    extra.Reset();
    session.WriteLedger();  // the shell's two process-lifetime references
  }
  session.WriteLedger();    // nothing
  const auto ledgers = session.Lines("ledger");
  ASSERT_EQ(ledgers.size(), 3u);
  EXPECT_EQ(ledgers[0].at("balanced"), false);
  // The one remaining Settings reference is the extra one taken above.
  EXPECT_EQ(ledgers[0].at("remaining").at("Settings"), 1);
  EXPECT_EQ(ledgers[1].at("balanced"), true);
  // Once the extra reference is gone, the ledger is balanced with one Controller and one WebView
  // still held.
  EXPECT_EQ(ledgers[1].at("remaining"), Json({{"Controller", 1}, {"WebView", 1}}));
  EXPECT_EQ(ledgers[1].at("outstanding_object_refs"), 2);
  EXPECT_EQ(ledgers[2].at("balanced"), true);
  EXPECT_EQ(ledgers[2].at("outstanding_object_refs"), 0);
  // The ledger covers the whole process; this session's two completion
  // handlers are the last ones, both released by us and by the runtime.
  std::vector<Json> completions;
  // Only entries flagged as completion handlers are collected, in ledger order.
  for (const Json& handler : ledgers[2].at("handlers")) {
    if (handler.at("completion") == true) completions.push_back(handler);
  }
  ASSERT_GE(completions.size(), 2u);
  // Only the last two completion entries are checked, because entries from earlier sessions in
  // this process also appear.
  for (std::size_t i = completions.size() - 2; i < completions.size(); ++i) {
    EXPECT_EQ(completions[i].at("refs_held_by_runtime"), 0);
    EXPECT_EQ(completions[i].at("refs_outstanding"), 0);
  }
}

}  // namespace
}  // namespace quarvelin::standin::testing
