// The browser process behind the real-engine mode, as a runtime's browser
// process: started headless with a fresh profile in the Wine prefix's temporary folder and DevTools on a
// free loopback port, one DevTools connection to it, and its end: closed over
// the protocol, killed by its process id if it lingers, its profile removed.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "standin/chromium_settings.h"
#include "standin/devtools_session.h"

namespace quarvelin::standin {

class ChromiumBrowser {
 public:
  ChromiumBrowser() = default;
  ~ChromiumBrowser();  // Shutdown
  ChromiumBrowser(const ChromiumBrowser&) = delete;
  ChromiumBrowser& operator=(const ChromiumBrowser&) = delete;

  // Starts the browser and connects to it; blocks until DevTools answers
  // (or up to about 20 s). A failure is a real HRESULT: the program missing,
  // the process not starting, the port never announced.
  HRESULT Start(const ChromiumSettings& settings);
  // Closes the browser and removes its profile; safe to call twice.
  void Shutdown();

  DevToolsSession& Session() { return *session_; }
  bool Running() const { return started_; }
  unsigned long Pid() const { return pid_; }
  const std::wstring& Profile() const { return profile_; }  // Linux path
  double StartedMs() const { return startedMs_; }

 private:
  std::unique_ptr<DevToolsSession> session_ = std::make_unique<DevToolsSession>();
  std::wstring profile_;          // Linux path, for the browser
  std::wstring profileWindows_;  // the same folder for us
  unsigned long pid_ = 0;
  bool started_ = false;
  double startedMs_ = 0;
};

// Removes stand-in profiles in this prefix's temporary folder left by shells that were killed: their
// browser (by the process id the profile recorded) and the folder. A profile
// whose shell (by the Windows process id in its name) still runs is kept.
void CleanUpAbandonedProfiles();

// Whether a Linux process id is alive (not gone, not a zombie).
bool LinuxProcessAlive(unsigned long pid);
// Sends SIGKILL to a Linux process id, through /bin/kill.
void KillLinuxProcess(unsigned long pid);
// Deletes a folder with everything in it (a Windows path).
void RemoveFolderTree(const std::wstring& folder);

}  // namespace quarvelin::standin
