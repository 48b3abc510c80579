#include "standin/chromium_settings.h"

#include <windows.h>

#include <cwchar>

#include "base/environment_variable.h"

namespace quarvelin::standin {

namespace {

// Only space, tab, CR and LF are trimmed; all-whitespace text gives an empty string.
std::wstring Trimmed(const std::wstring& text) {
  const auto first = text.find_first_not_of(L" \t\r\n");
  if (first == std::wstring::npos) return {};
  const auto last = text.find_last_not_of(L" \t\r\n");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<std::wstring> SplitList(const std::wstring& text) {
  std::vector<std::wstring> items;
  std::size_t start = 0;
  // Using <= lets a trailing comma loop once more on an empty item, which is dropped: "a, ,b,"
  // gives {"a", "b"}.
  while (start <= text.size()) {
    const std::size_t comma = text.find(L',', start);
    const std::wstring item = Trimmed(text.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
    if (!item.empty()) items.push_back(item);
    if (comma == std::wstring::npos) break;
    start = comma + 1;
  }
  return items;
}

ChromiumSettings ReadChromiumSettings() {
  ChromiumSettings settings;
  const std::wstring program = Trimmed(ReadEnvironmentVariable(L"QUARVELIN_STANDIN_CHROMIUM").value_or(L""));
  // An unset or blank variable leaves Program at its default.
  if (!program.empty()) settings.Program = program;
  settings.HostRules = Trimmed(ReadEnvironmentVariable(L"QUARVELIN_STANDIN_HOST_RULES").value_or(L""));
  settings.TrustedSpki = SplitList(ReadEnvironmentVariable(L"QUARVELIN_STANDIN_TRUST_SPKI").value_or(L""));
  const std::wstring latency = Trimmed(ReadEnvironmentVariable(L"QUARVELIN_STANDIN_LATENCY_MS").value_or(L""));
  // wcstoul stops at the first non-digit, so "250ms" gives 250 and "abc" gives 0; on overflow it
  // returns ULONG_MAX, which the cap below catches.
  const unsigned long parsed = latency.empty() ? 0 : std::wcstoul(latency.c_str(), nullptr, 10);
  settings.LatencyMs = parsed <= 60000 ? static_cast<unsigned>(parsed) : 60000;
  return settings;
}

std::wstring WindowsPathOfLinuxPath(const std::wstring& linuxPath) {
  // Expects an absolute path: "/tmp/x" becomes "Z:\tmp\x".
  std::wstring path = L"Z:" + linuxPath;
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

std::wstring ShellQuote(const std::wstring& text) {
  std::wstring quoted = L"'";
  for (const wchar_t c : text) {
    if (c == L'\'') {
      // Inside single quotes sh keeps everything literal, so an embedded quote closes, adds an
      // escaped quote and reopens: it's becomes 'it'\''s'.
      quoted += L"'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + L"'";
}

// echo $$ records the shell's pid, and exec then replaces the shell with the browser, so
// browser.pid holds the browser's pid.
std::wstring BrowserLaunchScript(const ChromiumSettings& settings, const std::wstring& profile) {
  // --disable-auto-reload: the browser's error page would load the failed
  // address again by itself, each time a navigation the host hears of; the
  // runtime's error page stays.
  std::wstring script = L"echo $$ > " + ShellQuote(profile + L"/browser.pid") + L"; exec " +
                        ShellQuote(settings.Program) +
                        L" --headless=new --no-sandbox --remote-debugging-address=127.0.0.1"
                        L" --remote-debugging-port=0 --no-first-run --no-default-browser-check"
                        L" --disable-background-networking --disable-component-update --disable-sync"
                        L" --hide-scrollbars --mute-audio --disable-auto-reload --user-data-dir=" +
                        ShellQuote(profile);
  // The flag name is quoted together with its value, so spaces or commas in the rules stay one
  // argument.
  if (!settings.HostRules.empty()) script += L" " + ShellQuote(L"--host-resolver-rules=" + settings.HostRules);
  if (!settings.TrustedSpki.empty()) {
    std::wstring list;
    // Hashes are joined with commas and no trailing one: {a, b} gives "a,b".
    for (const std::wstring& hash : settings.TrustedSpki) list += (list.empty() ? L"" : L",") + hash;
    script += L" " + ShellQuote(L"--ignore-certificate-errors-spki-list=" + list);
  }
  script += L" about:blank > " + ShellQuote(profile + L"/browser.log") + L" 2>&1";
  return script;
}

std::wstring ShellCommandLine(const std::wstring& script) {
  // The Windows rules: backslashes count only before a quote; each quote and
  // the backslashes before it are escaped, and the whole goes in quotes.
  std::wstring line = L"/bin/sh -c \"";
  std::size_t backslashes = 0;
  for (const wchar_t c : script) {
    // Backslashes are only counted at first, because how many get written depends on whether a
    // quote follows.
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      // A backslash and a quote in the script become three backslashes and a quote.
      line.append(backslashes * 2 + 1, L'\\');
    } else {
      line.append(backslashes, L'\\');
    }
    backslashes = 0;
    line += c;
  }
  // Trailing backslashes come right before the closing quote, so they are doubled: a script ending
  // in one backslash ends the line with two and then the quote.
  line.append(backslashes * 2, L'\\');
  return line + L"\"";
}

}  // namespace quarvelin::standin
