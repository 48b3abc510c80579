#include "standin_session.h"

#include <atomic>
#include <fstream>
#include <sstream>

namespace quarvelin::standin::testing {

namespace {

// The process id and a shared counter together keep names apart across parallel test processes and
// across sessions within one process.
std::wstring TempFile(const wchar_t* stem) {
  static std::atomic<int> counter{0};
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + L"quarvelin-standin-" + stem + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(++counter) + L".json";
}

void WriteFileText(const std::wstring& path, const std::string& text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

std::string ReadFileText(const std::wstring& path) {
  // The journal is opened with full sharing so it can still be read while the runtime holds it
  // open. A file that does not exist yet reads as empty text and so gives no lines.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string text;
  char buffer[8192];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
  CloseHandle(file);
  return text;
}

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

std::wstring StandInDllPath() {
  // The tests live in <build>/tests/bin; the runtime folder in <build>/standin-runtime.
  wchar_t own[MAX_PATH];
  GetModuleFileNameW(nullptr, own, MAX_PATH);
  std::wstring path(own);
  // Three cuts remove the executable's name, then bin, then tests. For example,
  // C:\b\tests\bin\t.exe becomes C:\b.
  for (int i = 0; i < 3; ++i) path.resize(path.find_last_of(L"\\/"));
  return path + L"\\standin-runtime\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
}

StandInSession::StandInSession(const std::string& scenarioJson) {
  journalPath_ = TempFile(L"journal");
  // The journal is deleted first, so lines left over under the same name never reach this test.
  DeleteFileW(journalPath_.c_str());
  SetEnvironmentVariableW(L"QUARVELIN_STANDIN_JOURNAL", journalPath_.c_str());
  if (scenarioJson.empty()) {
    // The variable is cleared so that a previous session's scenario path is not inherited.
    SetEnvironmentVariableW(L"QUARVELIN_STANDIN_SCENARIO", nullptr);
  } else {
    scenarioPath_ = TempFile(L"scenario");
    WriteFileText(scenarioPath_, scenarioJson);
    SetEnvironmentVariableW(L"QUARVELIN_STANDIN_SCENARIO", scenarioPath_.c_str());
  }
  module_ = LoadLibraryW(StandInDllPath().c_str());
  // If the load fails, the factory and parent window stay null.
  if (module_ == nullptr) return;
  factory_ = reinterpret_cast<FactoryFunction>(
      reinterpret_cast<void*>(GetProcAddress(module_, "CreateWebViewEnvironmentWithOptionsInternal")));
  using Hook = void(STDAPICALLTYPE*)();
  // The reset export is optional. When present, it makes the already-loaded runtime reread the
  // variables set above.
  if (auto reset = reinterpret_cast<Hook>(reinterpret_cast<void*>(GetProcAddress(module_, "StandInReset")))) reset();

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &ParentProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"QuarvelinStandInTestParent";
  // Registering an existing class again fails, and later sessions then create their windows from
  // the first registration.
  RegisterClassExW(&windowClass);
  parent_ = CreateWindowExW(0, windowClass.lpszClassName, L"stand-in test", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480,
                            nullptr, nullptr, windowClass.hInstance, nullptr);
}

StandInSession::~StandInSession() {
  // Let what is still queued run out before the next test resets the stand-in.
  PumpFor(std::chrono::milliseconds(50));
  if (parent_ != nullptr) DestroyWindow(parent_);
  if (module_ != nullptr) FreeLibrary(module_);
  DeleteFileW(journalPath_.c_str());
  if (!scenarioPath_.empty()) DeleteFileW(scenarioPath_.c_str());
}

bool StandInSession::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return false;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
    // Each wait lasts at most 20 ms, so done() is checked again even when no message arrives. With
    // a 50 ms limit, the waits are 20, 20 and 10 ms.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(wait < 20 ? wait : 20), QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return true;
}

void StandInSession::PumpFor(std::chrono::milliseconds time) {
  // The condition never becomes true, so this always pumps for the full time.
  PumpUntil([] { return false; }, time);
}

std::vector<std::string> StandInSession::RawJournalLines() const {
  std::vector<std::string> lines;
  std::istringstream stream(ReadFileText(journalPath_));
  std::string line;
  while (std::getline(stream, line)) lines.push_back(line);
  return lines;
}

std::vector<Json> StandInSession::JournalLines() const {
  std::vector<Json> lines;
  for (const std::string& line : RawJournalLines()) {
    // Parsing runs without exceptions, and a line that fails to parse becomes null, so the count
    // and order match the raw lines.
    Json parsed = Json::parse(line, nullptr, false);
    lines.push_back(parsed.is_discarded() ? Json() : std::move(parsed));
  }
  return lines;
}

std::vector<Json> StandInSession::Lines(const std::string& kind, const std::string& name) const {
  std::vector<Json> selected;
  for (Json& line : JournalLines()) {
    // Null and other non-object lines are skipped. An empty name accepts every name.
    if (!line.is_object() || line.value("kind", "") != kind) continue;
    if (!name.empty() && line.value("name", "") != name) continue;
    selected.push_back(std::move(line));
  }
  return selected;
}

void StandInSession::WriteLedger() const {
  using Hook = void(STDAPICALLTYPE*)();
  // Does nothing when the runtime lacks this export.
  if (auto write = reinterpret_cast<Hook>(reinterpret_cast<void*>(GetProcAddress(module_, "StandInWriteLedger")))) {
    write();
  }
}

}  // namespace quarvelin::standin::testing
