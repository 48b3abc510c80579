// How the stand-in starts Chromium: the settings read from the shell's
// environment, and the command that starts the browser. Plain data in and out.
#pragma once

#include <string>
#include <vector>

namespace quarvelin::standin {

// Debian's program itself (/usr/bin/chromium is a shell wrapper).
inline constexpr wchar_t DefaultChromiumProgram[] = L"/usr/lib/chromium/chromium";

struct ChromiumSettings {
  std::wstring Program = DefaultChromiumProgram;  // a Linux path
  std::wstring HostRules;                         // --host-resolver-rules, as given
  std::vector<std::wstring> TrustedSpki;          // base64 SHA-256 key hashes
  unsigned LatencyMs = 0;                         // every request is held this long before it leaves
};

// QUARVELIN_STANDIN_CHROMIUM, QUARVELIN_STANDIN_HOST_RULES, QUARVELIN_STANDIN_TRUST_SPKI,
// QUARVELIN_STANDIN_LATENCY_MS.
ChromiumSettings ReadChromiumSettings();
// Splits "a, b,,c" into {"a", "b", "c"}.
std::vector<std::wstring> SplitList(const std::wstring& text);

// Z:\tmp\x for /tmp/x: Wine's drive for the Linux root.
std::wstring WindowsPathOfLinuxPath(const std::wstring& linuxPath);
// 'text' for a POSIX shell, quotes inside included.
std::wstring ShellQuote(const std::wstring& text);

// The script /bin/sh runs: records its own process id (which the browser
// keeps by exec) in <profile>/browser.pid, then becomes the browser: headless,
// DevTools on a free loopback port (written to <profile>/DevToolsActivePort),
// the profile, the resolver rules and trusted key hashes, its own output in
// <profile>/browser.log.
std::wstring BrowserLaunchScript(const ChromiumSettings& settings, const std::wstring& profile);

// The Windows command line that runs script with /bin/sh. Wine splits it
// into arguments by the usual Windows rules, so quotes and the backslashes
// before them are escaped.
std::wstring ShellCommandLine(const std::wstring& script);

}  // namespace quarvelin::standin
