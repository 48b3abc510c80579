/*
 * Holds the process-wide runtime: starting it on first use, loading the journal and scenario from
 * environment variables, scheduling the optional timed exit and writing the ledger line.
 * EnsureStarted runs once and calls LoadFromEnvironment, then starts the pump, then ScheduleExit,
 * in that order, because the exit timer needs both the scenario and a running pump. Reset clears
 * pending deliveries and the counters before repeating the load and scheduling. Report sends every
 * note both to the journal and to the debugger output.
 */
#include "standin/runtime.h"

#include <string>
#include <vector>

#include "standin/com_refs.h"
#include "base/environment_variable.h"
#include "base/unique_any.h"

namespace quarvelin::standin {

Ledger& RuntimeLedger() { return Runtime::Get().Ledger(); }

Runtime& Runtime::Get() {
  static Runtime* runtime = new Runtime();  // never destroyed; see the header
  return *runtime;
}

namespace {

bool ReadWholeFile(const std::wstring& path, std::string& contents) {
  const UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  contents.clear();
  char buffer[16384];
  DWORD read = 0;
  bool ok = true;
  // Reads until ReadFile fails or returns zero bytes; a failed read leaves ok false and the whole
  // load fails.
  while ((ok = ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr) != FALSE) && read > 0) {
    contents.append(buffer, read);
    // Exceeding 16 MiB also fails the whole read instead of returning a partial file.
    if (contents.size() > (16u << 20)) {  // a scenario is small; refuse anything absurd
      ok = false;
      break;
    }
  }
  return ok;
}

// A visible top-level window of the pump's thread, for exit_after_ms when no
// controller was ever created (creation failed by scenario).
BOOL CALLBACK CloseThreadWindow(HWND window, LPARAM) {
  // Returning TRUE keeps the enumeration going, so every visible top-level window of the thread is
  // asked to close.
  if (IsWindowVisible(window) && GetParent(window) == nullptr) PostMessageW(window, WM_CLOSE, 0, 0);
  return TRUE;
}

}  // namespace

void Runtime::Report(const std::string& text, const std::string& detailsJson) {
  journal_.Note(text, detailsJson);
  OutputDebugStringA(("Quarvelin stand-in: " + text + "\n").c_str());
}

void Runtime::LoadFromEnvironment() {
  const std::wstring journalPath = ReadEnvironmentVariable(L"QUARVELIN_STANDIN_JOURNAL").value_or(L"");
  if (!journal_.Open(journalPath)) {
    OutputDebugStringW((L"Quarvelin stand-in: cannot open the journal " + journalPath + L"\n").c_str());
  }
  // The scenario is reset to defaults first, so each early return below leaves the defaults in
  // force.
  scenario_ = standin::Scenario{};
  const std::wstring scenarioPath = ReadEnvironmentVariable(L"QUARVELIN_STANDIN_SCENARIO").value_or(L"");
  if (scenarioPath.empty()) {
    Report("no scenario; defaults apply");
    return;
  }
  const std::string pathJson = JsonObjectText().Text("path", std::wstring_view(scenarioPath)).Finish();
  std::string contents;
  if (!ReadWholeFile(scenarioPath, contents)) {
    Report("scenario unreadable; defaults apply", pathJson);
    return;
  }
  ScenarioLoad load = ParseScenario(contents);
  for (const std::string& problem : load.Problems) {
    Report("scenario problem: " + problem, pathJson);
  }
  scenario_ = std::move(load.Scenario);
  Report("scenario loaded", JsonObjectText()
                                 .Text("path", std::wstring_view(scenarioPath))
                                 .Integer("message_rules", static_cast<long long>(scenario_.Messages.size()))
                                 .Integer("navigation_rules", static_cast<long long>(scenario_.Navigations.size()))
                                 .Integer("problems", static_cast<long long>(load.Problems.size()))
                                 .Finish());
}

void Runtime::ScheduleExit() {
  if (scenario_.ExitAfterMs <= 0) return;
  pump_.Schedule(scenario_.ExitAfterMs, 0, [this] {
    // The root is used only while the remembered parent is still a window; otherwise the thread's
    // own top-level windows are closed.
    HWND root = lastParent_ != nullptr && IsWindow(lastParent_) ? GetAncestor(lastParent_, GA_ROOT) : nullptr;
    Report("exit_after_ms reached; closing the window",
           JsonObjectText().Text("window", root != nullptr ? "controller parent" : "thread windows").Finish());
    if (root != nullptr) {
      PostMessageW(root, WM_CLOSE, 0, 0);
    } else {
      EnumThreadWindows(GetCurrentThreadId(), &CloseThreadWindow, 0);
    }
  });
}

void Runtime::EnsureStarted() {
  // The flag is set before the work, so a failed pump start is reported once and not retried.
  if (started_) return;
  started_ = true;
  HMODULE pinned = nullptr;
  // Taking a pinned handle by the address of a function in this module keeps the module loaded
  // until the process ends.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCWSTR>(&Runtime::Get), &pinned);
  LoadFromEnvironment();
  if (!pump_.Start(module_)) Report("cannot create the delivery window; nothing will be delivered");
  Report("started", JsonObjectText().Integer("thread", static_cast<long long>(GetCurrentThreadId())).Finish());
  ScheduleExit();
}

void Runtime::Reset() {
  if (!started_) {
    EnsureStarted();
    return;
  }
  // Pending deliveries are dropped before the scenario is reloaded, so an exit timer from the
  // previous scenario cannot fire; navigation ids keep counting across resets.
  pump_.Clear();
  factoryCalls_ = 0;
  lastParent_ = nullptr;
  LoadFromEnvironment();
  Report("reset");
  ScheduleExit();
}

void Runtime::WriteLedger(const char* reason) {
  // Probing the handlers makes the outstanding counts current at the moment the line is written.
  if (!journal_.Enabled()) return;
  const LedgerSnapshot snapshot = ledger_.Snapshot(true);
  journal_.Line("ledger", "\"reason\":" + QuoteJsonString(reason) + "," + LedgerMembersJson(snapshot));
}

}  // namespace quarvelin::standin
