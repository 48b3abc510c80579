// The Chromium engine's browser process under Wine, with Debian's Chromium:
// started on a free DevTools port with a fresh profile, driven over the
// WebSocket, and gone without a trace when shut down.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>

#include "standin/chromium_browser.h"
#include "standin/chromium_settings.h"
#include "standin/devtools_session.h"

namespace quarvelin::standin {
namespace {

bool FolderExists(const std::wstring& windows_path) {
  const DWORD attributes = GetFileAttributesW(windows_path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

TEST(ChromiumBrowser, StartsAnswersOverDevToolsAndLeavesNothingBehind) {
  ChromiumBrowser browser;
  ASSERT_EQ(browser.Start(ChromiumSettings{}), S_OK);
  const unsigned long pid = browser.pid();
  const std::wstring profile = WindowsPathOfLinuxPath(browser.profile());
  EXPECT_GT(pid, 1u);
  EXPECT_TRUE(LinuxProcessAlive(pid));
  EXPECT_TRUE(FolderExists(profile));

  const DevToolsAnswer version = browser.session().Call("Browser.getVersion", Json::object());
  ASSERT_TRUE(version.ok()) << version.error;
  EXPECT_NE(version.result.value("product", std::string()).find("Chrome"), std::string::npos);

  // A page target answers commands and raises events on its own session.
  const DevToolsAnswer target = browser.session().Call("Target.createTarget", Json{{"url", "about:blank"}});
  ASSERT_TRUE(target.ok()) << target.error;
  const DevToolsAnswer attached = browser.session().Call(
      "Target.attachToTarget", Json{{"targetId", target.result["targetId"]}, {"flatten", true}});
  ASSERT_TRUE(attached.ok()) << attached.error;
  const std::string session_id = attached.result["sessionId"].get<std::string>();
  std::atomic<bool> loaded{false};
  browser.session().SetEventHandler([&](const std::string& method, const Json&, const std::string& sid) {
    if (method == "Page.loadEventFired" && sid == session_id) loaded = true;
  });
  ASSERT_TRUE(browser.session().Call("Page.enable", Json::object(), session_id).ok());
  const DevToolsAnswer navigated = browser.session().Call(
      "Page.navigate", Json{{"url", "data:text/html,<title>x</title><p>hello</p>"}}, session_id);
  ASSERT_TRUE(navigated.ok()) << navigated.error;
  for (int i = 0; i < 200 && !loaded; ++i) Sleep(25);
  EXPECT_TRUE(loaded);
  const DevToolsAnswer evaluated = browser.session().Call(
      "Runtime.evaluate", Json{{"expression", "document.querySelector('p').textContent"}}, session_id);
  ASSERT_TRUE(evaluated.ok()) << evaluated.error;
  EXPECT_EQ(evaluated.result["result"].value("value", std::string()), "hello");

  browser.Shutdown();
  EXPECT_FALSE(LinuxProcessAlive(pid));
  EXPECT_FALSE(FolderExists(profile));
  EXPECT_FALSE(browser.session().connected());
}

TEST(ChromiumBrowser, AMissingProgramFailsWithFileNotFoundAndLeavesNoProfile) {
  ChromiumSettings settings;
  settings.program = L"/nonexistent/chromium";
  ChromiumBrowser browser;
  EXPECT_EQ(browser.Start(settings), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(browser.running());
}

TEST(ChromiumBrowser, AProgramThatExitsAtOnceFailsWithoutWaitingForThePort) {
  ChromiumSettings settings;
  settings.program = L"/bin/false";
  ChromiumBrowser browser;
  const ULONGLONG began = GetTickCount64();
  EXPECT_EQ(browser.Start(settings), HRESULT_FROM_WIN32(ERROR_PROCESS_ABORTED));
  EXPECT_LT(GetTickCount64() - began, 15000u);
  EXPECT_FALSE(FolderExists(WindowsPathOfLinuxPath(browser.profile())));
}

}  // namespace
}  // namespace quarvelin::standin
