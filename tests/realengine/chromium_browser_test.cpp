// The Chromium engine's browser process under Wine, with Debian's Chromium:
// started on a free DevTools port with a fresh profile, driven over the
// WebSocket, and gone without a trace when shut down.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "standin/chromium_browser.h"
#include "standin/chromium_page_script.h"
#include "standin/chromium_settings.h"
#include "standin/devtools_session.h"

namespace quarvelin::standin {
namespace {

// INVALID_FILE_ATTRIBUTES means the path could not be queried. Otherwise, only the directory bit
// decides.
bool FolderExists(const std::wstring& windowsPath) {
  const DWORD attributes = GetFileAttributesW(windowsPath.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

TEST(ChromiumBrowser, StartsAnswersOverDevToolsAndLeavesNothingBehind) {
  ChromiumBrowser browser;
  // Default settings; Start must return S_OK before anything else is tried.
  ASSERT_EQ(browser.Start(ChromiumSettings{}), S_OK);
  const unsigned long pid = browser.Pid();
  // The profile is a Linux path, translated here so the Windows file API can see whether its
  // folder exists.
  const std::wstring profile = WindowsPathOfLinuxPath(browser.Profile());
  EXPECT_GT(pid, 1u);
  EXPECT_TRUE(LinuxProcessAlive(pid));
  EXPECT_TRUE(FolderExists(profile));

  // No session id is passed, so this call goes to the browser itself rather than to a page.
  const DevToolsAnswer version = browser.Session().Call("Browser.getVersion", Json::object());
  ASSERT_TRUE(version.Ok()) << version.Error;
  EXPECT_NE(version.Result.value("product", std::string()).find("Chrome"), std::string::npos);

  // A page target answers commands and raises events on its own session.
  const DevToolsAnswer target = browser.Session().Call("Target.createTarget", Json{{"url", "about:blank"}});
  ASSERT_TRUE(target.Ok()) << target.Error;
  const DevToolsAnswer attached = browser.Session().Call(
      "Target.attachToTarget", Json{{"targetId", target.Result["targetId"]}, {"flatten", true}});
  ASSERT_TRUE(attached.Ok()) << attached.Error;
  const std::string sessionId = attached.Result["sessionId"].get<std::string>();
  std::atomic<bool> loaded{false};
  // The handler is set before Page.enable and the navigation, so the load event cannot arrive
  // unheard. The session id filter ignores events from other targets. loaded is atomic because it
  // is also read by the polling loop.
  browser.Session().SetEventHandler([&](const std::string& method, const Json&, const std::string& sid) {
    if (method == "Page.loadEventFired" && sid == sessionId) loaded = true;
  });
  ASSERT_TRUE(browser.Session().Call("Page.enable", Json::object(), sessionId).Ok());
  const DevToolsAnswer navigated = browser.Session().Call(
      "Page.navigate", Json{{"url", "data:text/html,<title>x</title><p>hello</p>"}}, sessionId);
  ASSERT_TRUE(navigated.Ok()) << navigated.Error;
  // Polls for up to 200 × 25 ms, about five seconds. The next check gives the verdict instead of a
  // failure inside the loop.
  for (int i = 0; i < 200 && !loaded; ++i) Sleep(25);
  EXPECT_TRUE(loaded);
  const DevToolsAnswer evaluated = browser.Session().Call(
      "Runtime.evaluate", Json{{"expression", "document.querySelector('p').textContent"}}, sessionId);
  ASSERT_TRUE(evaluated.Ok()) << evaluated.Error;
  EXPECT_EQ(evaluated.Result["result"].value("value", std::string()), "hello");

  // After Shutdown, the process, its profile folder and the DevTools connection must all be gone.
  browser.Shutdown();
  EXPECT_FALSE(LinuxProcessAlive(pid));
  EXPECT_FALSE(FolderExists(profile));
  EXPECT_FALSE(browser.Session().Connected());
}

// The host bridge as the engine installs it, in a page shown from a string
// (about:blank, then the content): strings travel as "s" + text, anything
// else as "j" + its JSON, so the host can refuse a non-string as a string.
TEST(ChromiumBrowser, PagesFromStringsPostStringsAndOtherValuesToTheHostApart) {
  ChromiumBrowser browser;
  ASSERT_EQ(browser.Start(ChromiumSettings{}), S_OK);
  DevToolsSession& devtools = browser.Session();
  const DevToolsAnswer target = devtools.Call("Target.createTarget", Json{{"url", "about:blank"}});
  ASSERT_TRUE(target.Ok()) << target.Error;
  // value with a default gives an empty id instead of throwing when the attach fails, so the
  // failure shows up in the calls that follow.
  const std::string sid = devtools.Call("Target.attachToTarget", Json{{"targetId", target.Result["targetId"]},
                                                                      {"flatten", true}})
                              .Result.value("sessionId", std::string());
  // The event handler and the test body both touch payloads, so every access holds this mutex.
  std::mutex mutex;
  std::vector<std::string> payloads;
  devtools.SetEventHandler([&](const std::string& method, const Json& params, const std::string&) {
    // Only calls to the host binding count; other events and other bindings are ignored.
    if (method != "Runtime.bindingCalled" || params.value("name", std::string()) != HostBindingName) return;
    std::lock_guard<std::mutex> lock(mutex);
    payloads.push_back(params.value("payload", std::string()));
  });
  // The order matters. The binding and the bridge script must be in place before the navigation,
  // because a script registered for new documents runs only in documents loaded after it.
  for (const auto& [method, params] :
       {std::pair<const char*, Json>{"Page.enable", Json::object()},
        {"Runtime.enable", Json::object()},
        {"Runtime.addBinding", Json{{"name", HostBindingName}}},
        {"Page.addScriptToEvaluateOnNewDocument", Json{{"source", HostBridgeScript}}},
        {"Page.navigate", Json{{"url", "about:blank"}}}}) {
    ASSERT_TRUE(devtools.Call(method, params, sid).Ok()) << method;
  }
  const std::string frame =
      devtools.Call("Page.getFrameTree", Json::object(), sid).Result["frameTree"]["frame"].value("id", std::string());
  // Replaces the document's content in the current frame, as for a page shown from a string. The
  // script then posts a string, an object and an empty string.
  const DevToolsAnswer set = devtools.Call(
      "Page.setDocumentContent",
      Json{{"frameId", frame},
           {"html", "<script>chrome.webview.postMessage('startGame');"
                    "chrome.webview.postMessage({retry: 1});chrome.webview.postMessage('');</script>"}},
      sid);
  ASSERT_TRUE(set.Ok()) << set.Error;
  // Waits up to about five seconds for three payloads, holding the lock only while it checks.
  for (int i = 0; i < 200; ++i) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (payloads.size() >= 3) break;
    }
    Sleep(25);
  }
  std::lock_guard<std::mutex> lock(mutex);
  // Strings arrive as "s" plus their text, so the empty string is a lone "s". The object arrives
  // as "j" plus its JSON, so a non-string is never mistaken for a string.
  EXPECT_EQ(payloads, (std::vector<std::string>{"sstartGame", "j{\"retry\":1}", "s"}));
  const DevToolsAnswer origin = devtools.Call("Runtime.evaluate", Json{{"expression", "location.href"}}, sid);
  // The content was set without a navigation, so the location is still about:blank.
  EXPECT_EQ(origin.Result["result"].value("value", std::string()), "about:blank");
}

TEST(ChromiumBrowser, AMissingProgramFailsWithFileNotFoundAndLeavesNoProfile) {
  ChromiumSettings settings;
  settings.Program = L"/nonexistent/chromium";
  ChromiumBrowser browser;
  // A program path that does not exist must be reported as file-not-found, and the browser must
  // not be left running.
  EXPECT_EQ(browser.Start(settings), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(browser.Running());
}

TEST(ChromiumBrowser, AProgramThatExitsAtOnceFailsWithoutWaitingForThePort) {
  ChromiumSettings settings;
  settings.Program = L"/bin/false";
  ChromiumBrowser browser;
  const ULONGLONG began = GetTickCount64();
  EXPECT_EQ(browser.Start(settings), HRESULT_FROM_WIN32(ERROR_PROCESS_ABORTED));
  // Start must fail well within 15 seconds, which shows it notices the exit instead of waiting for
  // a port that will never open.
  EXPECT_LT(GetTickCount64() - began, 15000u);
  // Whatever profile path Start chose, no folder may remain there after the failure.
  EXPECT_FALSE(FolderExists(WindowsPathOfLinuxPath(browser.Profile())));
}

}  // namespace
}  // namespace quarvelin::standin
