// Loads the stand-in as the loader would (LoadLibraryW from its fixed-runtime
// folder), points it at a fresh journal and scenario for each test, pumps the
// message loop, and reads the journal back. The session's thread is a
// single-threaded apartment for its whole life, as the shell's GUI thread is:
// the stand-in creates environments on no other kind of thread.
#pragma once

#include <windows.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "webview/com_apartment.h"
#include "webview/webview_interfaces.h"

namespace quarvelin::standin::testing {

// A journal line, members in the order written.
using Json = nlohmann::ordered_json;

using FactoryFunction = HRESULT(STDAPICALLTYPE*)(UINT32, INT32, LPCWSTR, IUnknown*,
                                                 ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

class StandInSession {
 public:
  // Writes scenarioJson (nothing: no scenario) and resets the stand-in to read it.
  explicit StandInSession(const std::string& scenarioJson = "");
  ~StandInSession();
  StandInSession(const StandInSession&) = delete;
  StandInSession& operator=(const StandInSession&) = delete;

  FactoryFunction Factory() const { return factory_; }
  HMODULE Module() const { return module_; }
  HWND Parent() const { return parent_; }

  // Pumps messages until done() is true or the time is up; returns done().
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5));
  void PumpFor(std::chrono::milliseconds time);

  // Every line read back; one that is not JSON reads as null.
  std::vector<Json> JournalLines() const;
  std::vector<std::string> RawJournalLines() const;
  // The journal lines of one kind, optionally of one name.
  std::vector<Json> Lines(const std::string& kind, const std::string& name = "") const;
  void WriteLedger() const;

 private:
  // First, so that it is entered before the stand-in is loaded and left after
  // everything else of the session is gone.
  SingleThreadedApartment apartment_;
  HMODULE module_ = nullptr;
  FactoryFunction factory_ = nullptr;
  std::wstring journalPath_;
  std::wstring scenarioPath_;
  HWND parent_ = nullptr;
};

std::wstring StandInDllPath();

}  // namespace quarvelin::standin::testing
