// The Chromium engine's plain pieces: the browser's command line through
// Wine's argument splitting, the requests' kinds and continued headers, the
// input commands, the frames' base64, which navigations are raised and with
// what web error status, and the native box a script dialog shows.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "standin/chromium_dialog.h"
#include "standin/chromium_input.h"
#include "standin/chromium_navigation.h"
#include "standin/chromium_requests.h"
#include "standin/chromium_settings.h"
#include "standin/frame_image.h"

namespace quarvelin::standin {
namespace {

using Json = nlohmann::ordered_json;

// Splits a command line as Wine does for a Linux program (the Windows rules).
std::vector<std::wstring> Arguments(const std::wstring& line) {
  // The call allocates one block that LocalFree releases. Each argument is copied into a
  // std::wstring first, so freeing the block afterwards leaves the result whole.
  int count = 0;
  LPWSTR* items = CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::wstring> arguments(items, items + count);
  LocalFree(items);
  return arguments;
}

// Splitting the wrapped script back must give exactly /bin/sh, -c and the script unchanged. That
// proves the quoting survives Windows argument splitting before the shell applies its own quoting.
TEST(ChromiumLaunch, TheScriptReachesTheShellWholeWithQuotesAndBackslashes) {
  ChromiumSettings settings;
  settings.Program = L"/opt/it's here/chromium";
  settings.HostRules = L"MAP play.quarvelin.example 127.0.0.1:8443,MAP cdn.quarvelin.example 127.0.0.1:8444";
  settings.TrustedSpki = {L"abc+/=", L"def="};
  // The second argument contains a pair of double quotes and a trailing backslash, the characters
  // Windows splitting treats specially.
  const std::wstring script = BrowserLaunchScript(settings, L"/tmp/p \"q\" \\");
  const std::vector<std::wstring> arguments = Arguments(ShellCommandLine(script));
  ASSERT_EQ(arguments.size(), 3u);
  EXPECT_EQ(arguments[0], L"/bin/sh");
  EXPECT_EQ(arguments[1], L"-c");
  EXPECT_EQ(arguments[2], script);
  // The apostrophe in the program path ends the single-quoted word, adds an escaped quote and
  // reopens it, the usual sh idiom: 'it'\''s here'.
  EXPECT_NE(script.find(L"exec '/opt/it'\\''s here/chromium' --headless=new"), std::wstring::npos);
  // The host rules hold spaces and a comma, and must arrive as one single-quoted shell word.
  EXPECT_NE(script.find(L"'--host-resolver-rules=MAP play.quarvelin.example 127.0.0.1:8443,MAP cdn.quarvelin.example "
                        L"127.0.0.1:8444'"),
            std::wstring::npos);
  // The key list is joined with commas, and the + / = characters stay unchanged inside the quotes.
  EXPECT_NE(script.find(L"'--ignore-certificate-errors-spki-list=abc+/=,def='"), std::wstring::npos);
  EXPECT_NE(script.find(L"--remote-debugging-port=0"), std::wstring::npos);
}

TEST(ChromiumLaunch, ListsAndPaths) {
  // Items are trimmed and empty ones dropped: " a, b,,c ," gives a, b, c, losing both the empty
  // item between the commas and the trailing one.
  EXPECT_EQ(SplitList(L" a, b,,c ,"), (std::vector<std::wstring>{L"a", L"b", L"c"}));
  EXPECT_TRUE(SplitList(L"  ").empty());
  // A Linux absolute path becomes a Z: drive path, with each slash turned into a backslash.
  EXPECT_EQ(WindowsPathOfLinuxPath(L"/usr/lib/chromium/chromium"), L"Z:\\usr\\lib\\chromium\\chromium");
}

TEST(ChromiumRequests, ResourceTypesMapToContexts) {
  const std::pair<const char*, COREWEBVIEW2_WEB_RESOURCE_CONTEXT> cases[] = {
      {"Document", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT}, {"Script", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT},
      {"Image", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE},       {"Fetch", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH},
      {"XHR", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_XML_HTTP_REQUEST},
      {"Stylesheet", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_STYLESHEET},
      {"Other", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER},        {"Prefetch", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER},
      {"", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER},
  };
  // Names outside the mapped set, such as Prefetch and the empty string, fall back to the OTHER
  // context.
  for (const auto& [type, context] : cases) EXPECT_EQ(ResourceContextOf(type), context) << type;
}

// Browser headers keep their order and their own spelling. A host header whose name matches one
// ignoring case replaces only the value in place, so the lowercase client header now carries
// desktop-app. Host headers with no namesake, like the timestamp, are appended after.
TEST(ChromiumRequests, TheHostsHeadersGoOutBesideTheBrowsersAndReplaceTheirNamesake) {
  const Json browser = {{"Accept", "*/*"}, {"User-Agent", "UA"}, {"x-quarvelin-client", "old"}};
  const HeaderList set = {{L"X-Quarvelin-Client", L"desktop-app"}, {L"X-Quarvelin-Timestamp", L"1700000000"}};
  const Json expected = Json::array({
      Json{{"name", "Accept"}, {"value", "*/*"}},
      Json{{"name", "User-Agent"}, {"value", "UA"}},
      Json{{"name", "x-quarvelin-client"}, {"value", "desktop-app"}},
      Json{{"name", "X-Quarvelin-Timestamp"}, {"value", "1700000000"}},
  });
  EXPECT_EQ(ContinueHeaders(browser, set), expected);
  // With nothing on either side, the result is an empty array rather than null.
  EXPECT_EQ(ContinueHeaders(Json::object(), {}), Json::array());
}

// Each case checks only the members it lists, so other parameters the command carries do not
// affect the test.
TEST(ChromiumInput, MessagesBecomeDevToolsInput) {
  const POINT at{12, 34};
  KeyModifiers shift;
  shift.shift = true;
  struct Case {
    UINT Message;
    WPARAM Wparam;
    KeyModifiers Modifiers;
    const char* Method;
    Json Expected;  // members that must be there with these values
  };
  // The wheel case sends one notch toward the user, -120 in the high word, and expects deltaY 100.
  // Shift held with A must give key A, code KeyA and modifier value 8. The accented character must
  // go out as UTF-8 text.
  const Case cases[] = {
      {WM_MOUSEMOVE, MK_LBUTTON, {}, "Input.dispatchMouseEvent",
       Json{{"type", "mouseMoved"}, {"x", 12}, {"y", 34}, {"button", "left"}, {"buttons", 1}}},
      {WM_LBUTTONDOWN, MK_LBUTTON, {}, "Input.dispatchMouseEvent",
       Json{{"type", "mousePressed"}, {"button", "left"}, {"clickCount", 1}}},
      {WM_LBUTTONUP, 0, {}, "Input.dispatchMouseEvent",
       Json{{"type", "mouseReleased"}, {"button", "left"}, {"buttons", 0}}},
      {WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), {}, "Input.dispatchMouseEvent",
       Json{{"type", "mouseWheel"}, {"deltaY", 100}}},
      {WM_KEYDOWN, VK_LEFT, {}, "Input.dispatchKeyEvent",
       Json{{"type", "rawKeyDown"}, {"key", "ArrowLeft"}, {"code", "ArrowLeft"}, {"windowsVirtualKeyCode", VK_LEFT}}},
      {WM_KEYDOWN, 'A', shift, "Input.dispatchKeyEvent",
       Json{{"type", "rawKeyDown"}, {"key", "A"}, {"code", "KeyA"}, {"modifiers", 8}}},
      {WM_KEYUP, VK_SPACE, {}, "Input.dispatchKeyEvent", Json{{"type", "keyUp"}, {"key", " "}, {"code", "Space"}}},
      {WM_CHAR, L'\u00e9', {}, "Input.dispatchKeyEvent", Json{{"type", "char"}, {"text", "\xc3\xa9"}}},
  };
  for (const Case& c : cases) {
    const auto command = InputCommandFor(c.Message, c.Wparam, at, c.Modifiers);
    ASSERT_TRUE(command.has_value()) << c.Message;
    EXPECT_EQ(command->Method, c.Method);
    for (const auto& [key, value] : c.Expected.items()) {
      // A missing member reads as null here, so it fails the comparison rather than being skipped.
      EXPECT_EQ(command->Params.value(key, Json()), value) << c.Message << " " << key;
    }
  }
  EXPECT_FALSE(InputCommandFor(WM_CHAR, L'\b', at, {}).has_value());  // travels as its key
  // A message with no input meaning yields no command at all.
  EXPECT_FALSE(InputCommandFor(WM_PAINT, 0, at, {}).has_value());
}

TEST(FrameImage, Base64DecodesAndRefusesWhatIsNotBase64) {
  std::string bytes;
  ASSERT_TRUE(DecodeBase64("SGk/Pz8+Pg==", bytes));  // both 62 and 63 in use
  EXPECT_EQ(bytes, "Hi\x3f\x3f\x3f>>");
  // Decoding into the same string again replaces what the previous call left there.
  ASSERT_TRUE(DecodeBase64("YQ==", bytes));
  EXPECT_EQ(bytes, "a");
  // A length that is not a multiple of four, padding before the end, and a character outside the
  // alphabet are each refused.
  EXPECT_FALSE(DecodeBase64("YQ=", bytes));
  EXPECT_FALSE(DecodeBase64("Y=Q=", bytes));
  EXPECT_FALSE(DecodeBase64("Y!Q=", bytes));
}

TEST(ChromiumNavigation, NetworkErrorsReadAsTheRuntimesWebErrorStatus) {
  const std::pair<const char*, WebErrorStatus> cases[] = {
      {"net::ERR_NAME_NOT_RESOLVED", WebErrorStatus::HostNameNotResolved},
      {"net::ERR_CONNECTION_REFUSED", WebErrorStatus::CannotConnect},
      {"net::ERR_ADDRESS_UNREACHABLE", WebErrorStatus::ServerUnreachable},
      {"net::ERR_INTERNET_DISCONNECTED", WebErrorStatus::Disconnected},
      {"net::ERR_CONNECTION_RESET", WebErrorStatus::ConnectionReset},
      {"net::ERR_CONNECTION_CLOSED", WebErrorStatus::ConnectionAborted},
      {"net::ERR_EMPTY_RESPONSE", WebErrorStatus::ConnectionAborted},
      {"net::ERR_TIMED_OUT", WebErrorStatus::Timeout},
      {"net::ERR_ABORTED", WebErrorStatus::OperationCanceled},
      {"net::ERR_TOO_MANY_REDIRECTS", WebErrorStatus::RedirectFailed},
      {"net::ERR_INVALID_HTTP_RESPONSE", WebErrorStatus::ErrorHttpInvalidServerResponse},
      {"net::ERR_CERT_COMMON_NAME_INVALID", WebErrorStatus::CertificateCommonNameIsIncorrect},
      {"net::ERR_CERT_DATE_INVALID", WebErrorStatus::CertificateExpired},
      {"net::ERR_CERT_REVOKED", WebErrorStatus::CertificateRevoked},
      {"net::ERR_CERT_AUTHORITY_INVALID", WebErrorStatus::CertificateIsInvalid},  // any other certificate error
      {"net::ERR_BAD_SSL_CLIENT_AUTH_CERT", WebErrorStatus::ClientCertificateContainsErrors},
      {"net::ERR_UNEXPECTED", WebErrorStatus::UnexpectedError},
      {"net::ERR_BLOCKED_BY_CLIENT", WebErrorStatus::Unknown},
      {"ERR_NAME_NOT_RESOLVED", WebErrorStatus::Unknown},  // not the browser's form
      {"", WebErrorStatus::Unknown},
  };
  // Each net:: error maps to one status, and both a closed connection and an empty response count
  // as aborted. Unlisted errors, such as a blocked-by-client error, give Unknown.
  for (const auto& [error, status] : cases) EXPECT_EQ(WebErrorStatusOf(error), status) << error;
  EXPECT_STREQ(WebErrorStatusName(WebErrorStatus::HostNameNotResolved), "host_name_not_resolved");
  EXPECT_STREQ(WebErrorStatusName(WebErrorStatus::UnexpectedError), "unexpected_error");
  // An enum value outside the named ones reads as "unknown" instead of failing.
  EXPECT_STREQ(WebErrorStatusName(static_cast<WebErrorStatus>(99)), "unknown");
}

TEST(ChromiumNavigation, OnlyALoadOfAnotherDocumentIsRaised) {
  const std::pair<const char*, bool> cases[] = {
      {"differentDocument", true}, {"reload", true},         {"historyDifferentDocument", true},
      {"sameDocument", false},     {"historySameDocument", false},
  };
  // Only the three kinds that load a different document, including reload, are raised; both
  // same-document kinds are not.
  for (const auto& [type, raised] : cases) EXPECT_EQ(LoadsAnotherDocument(type), raised) << type;
}

// The title is the URL's host followed by " says". An explicit port is kept, while scheme, path,
// query and fragment are dropped. A URL with no host, like about:blank, gets "This page says", and
// beforeunload has its own title. Alert alone shows only OK; confirm, prompt and beforeunload show
// OK and Cancel.
TEST(ChromiumDialogs, TheBoxNamesThePagesHostAndAlertAloneHasOneButton) {
  struct Case {
    const char* Type;
    const wchar_t* Url;
    const wchar_t* Title;
    UINT Buttons;
  };
  const Case cases[] = {
      {"alert", L"https://play.quarvelin.example/lobby?x=1", L"play.quarvelin.example says", MB_OK},
      {"confirm", L"https://play.quarvelin.example:8443/", L"play.quarvelin.example:8443 says", MB_OKCANCEL},
      {"prompt", L"http://localhost#top", L"localhost says", MB_OKCANCEL},
      {"alert", L"about:blank", L"This page says", MB_OK},
      {"beforeunload", L"https://play.quarvelin.example/", L"Leave this page?", MB_OKCANCEL},
  };
  for (const Case& c : cases) {
    const DialogLook look = DialogLookOf(c.Type, L"Stay?", c.Url);
    EXPECT_EQ(look.Title, c.Title) << c.Type;
    // Masking with MB_TYPEMASK compares only the button set, so icon or modality bits in the style
    // do not matter.
    EXPECT_EQ(look.Style & MB_TYPEMASK, c.Buttons) << c.Type;
  }
  // The message passes into the box text unchanged.
  EXPECT_EQ(DialogLookOf("confirm", L"Stay in the lobby?", L"about:blank").Text, L"Stay in the lobby?");
  EXPECT_TRUE(DialogAccepted(IDOK));
  EXPECT_FALSE(DialogAccepted(IDCANCEL));
}

// The box with this title, once it is up (or null after the wait).
HWND WaitForBox(const std::wstring& title, int waitMs) {
  // The window is matched by the dialog class and the exact title, with a check every 20 ms. A
  // wait of 0 still checks once, which is how the tests ask whether a box is up right now.
  for (int waited = 0; waited <= waitMs; waited += 20) {
    if (HWND box = FindWindowW(L"#32770", title.c_str())) return box;
    Sleep(20);
  }
  return nullptr;
}

// Whether the box is gone within the wait (a closed box takes a moment under Wine).
bool WaitUntilGone(HWND box, int waitMs) {
  // IsWindow is tested before each sleep, so a box that has already gone returns at once.
  for (int waited = 0; waited <= waitMs && IsWindow(box); waited += 20) Sleep(20);
  return !IsWindow(box);
}

// Each test uses its own title, so a box left from one test cannot be found by another.
DialogLook TestLook(const wchar_t* title) { return DialogLook{title, L"Stay in the lobby?", MB_OKCANCEL}; }

TEST(NativeDialog, ThePlayersButtonIsTheAnswer) {
  // The promise is shared with the callback, so it stays alive for as long as Show keeps the
  // callback, whatever that lifetime is.
  auto answered = std::make_shared<std::promise<bool>>();
  std::future<bool> answer = answered->get_future();
  const auto dialog = NativeDialog::Show(TestLook(L"pieces cancel says"), [answered](bool accepted) {
    answered->set_value(accepted);
  });
  const HWND box = WaitForBox(L"pieces cancel says", 10000);
  ASSERT_NE(box, nullptr);
  // The click is posted, so this thread does not wait for the box to handle it before checking for
  // the answer.
  PostMessageW(GetDlgItem(box, IDCANCEL), BM_CLICK, 0, 0);
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(answer.get());
}

// The test runs twice: once dismissing after the box is up, and once dismissing before it could
// appear. In neither case may the callback run.
TEST(NativeDialog, ADismissedBoxGoesWithoutAnAnswerWhetherOrNotItWasUpYet) {
  for (const bool upFirst : {true, false}) {
    const std::wstring title = upFirst ? L"pieces dismissed when up says" : L"pieces dismissed at once says";
    auto answers = std::make_shared<std::atomic<int>>(0);
    const auto dialog = NativeDialog::Show(TestLook(title.c_str()), [answers](bool) { ++*answers; });
    if (!upFirst) dialog->Dismiss();  // before the box can be up: it closes as it comes
    const HWND box = WaitForBox(title, 10000);
    if (upFirst) {
      ASSERT_NE(box, nullptr);
      dialog->Dismiss();
    }
    // A box dismissed at once may never have been found, so the wait for it to go applies only
    // when it was.
    if (box != nullptr) {
      EXPECT_TRUE(WaitUntilGone(box, 10000)) << upFirst;
    }
    // The pause lets a late box appear, if one would, before the immediate check below.
    Sleep(300);
    EXPECT_EQ(WaitForBox(title, 0), nullptr) << upFirst;
    EXPECT_EQ(answers->load(), 0) << upFirst;
  }
}

}  // namespace
}  // namespace quarvelin::standin
