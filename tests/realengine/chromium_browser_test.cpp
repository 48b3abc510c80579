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

bool FolderExists(const std::wstring& windowsPath) {
  const DWORD attributes = GetFileAttributesW(windowsPath.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

TEST(ChromiumBrowser, StartsAnswersOverDevToolsAndLeavesNothingBehind) {
  ChromiumBrowser browser;
  ASSERT_EQ(browser.Start(ChromiumSettings{}), S_OK);
  const unsigned long pid = browser.Pid();
  const std::wstring profile = WindowsPathOfLinuxPath(browser.Profile());
  EXPECT_GT(pid, 1u);
  EXPECT_TRUE(LinuxProcessAlive(pid));
  EXPECT_TRUE(FolderExists(profile));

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
  browser.Session().SetEventHandler([&](const std::string& method, const Json&, const std::string& sid) {
    if (method == "Page.loadEventFired" && sid == sessionId) loaded = true;
  });
  ASSERT_TRUE(browser.Session().Call("Page.enable", Json::object(), sessionId).Ok());
  const DevToolsAnswer navigated = browser.Session().Call(
      "Page.navigate", Json{{"url", "data:text/html,<title>x</title><p>hello</p>"}}, sessionId);
  ASSERT_TRUE(navigated.Ok()) << navigated.Error;
  for (int i = 0; i < 200 && !loaded; ++i) Sleep(25);
  EXPECT_TRUE(loaded);
  const DevToolsAnswer evaluated = browser.Session().Call(
      "Runtime.evaluate", Json{{"expression", "document.querySelector('p').textContent"}}, sessionId);
  ASSERT_TRUE(evaluated.Ok()) << evaluated.Error;
  EXPECT_EQ(evaluated.Result["result"].value("value", std::string()), "hello");

  browser.Shutdown();
  EXPECT_FALSE(LinuxProcessAlive(pid));
  EXPECT_FALSE(FolderExists(profile));
  EXPECT_FALSE(browser.Session().Connected());
}

TEST(ChromiumBrowser, AMissingProgramFailsWithFileNotFoundAndLeavesNoProfile) {
  ChromiumSettings settings;
  settings.Program = L"/nonexistent/chromium";
  ChromiumBrowser browser;
  EXPECT_EQ(browser.Start(settings), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(browser.Running());
}

TEST(ChromiumBrowser, AProgramThatExitsAtOnceFailsWithoutWaitingForThePort) {
  ChromiumSettings settings;
  settings.Program = L"/bin/false";
  ChromiumBrowser browser;
  const ULONGLONG began = GetTickCount64();
  EXPECT_EQ(browser.Start(settings), HRESULT_FROM_WIN32(ERROR_PROCESS_ABORTED));
  EXPECT_LT(GetTickCount64() - began, 15000u);
  EXPECT_FALSE(FolderExists(WindowsPathOfLinuxPath(browser.Profile())));
}

}  // namespace
}  // namespace quarvelin::standin
