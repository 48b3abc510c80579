// The stand-in runtime's process-wide state: the journal, the ledger, the
// scenario and the delivery pump. One per process, created on first use and
// deliberately never destroyed: objects and handlers may still be referenced
// while the process ends, and the ledger must be readable until then.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "standin/delivery_pump.h"
#include "standin/journal.h"
#include "standin/ledger.h"
#include "standin/scenario.h"

namespace quarvelin::standin {

class Runtime {
 public:
  static Runtime& Get();

  void SetModule(HMODULE module) { module_ = module; }
  HMODULE Module() const { return module_; }

  // On the first factory call, on the caller's thread: keeps the module loaded
  // for the rest of the process (the loader frees its own load right after the
  // factory returns, while our deliveries are still pending), opens the
  // journal, reads the scenario and starts the pump.
  void EnsureStarted();
  // Forgets the scenario's progress and pending deliveries and reads the
  // environment again; for tests that run many scenarios in one process.
  void Reset();

  standin::Journal& Journal() { return journal_; }
  standin::Ledger& Ledger() { return ledger_; }
  standin::Scenario& Scenario() { return scenario_; }
  DeliveryPump& Pump() { return pump_; }

  // Counts factory calls from 1.
  int NextFactoryCall() { return ++factoryCalls_; }
  std::uint64_t NextNavigationId() { return ++navigationIds_; }

  // The most recent parent window given to a controller; exit_after_ms closes its root.
  void RememberParent(HWND parent) { lastParent_ = parent; }

  // Writes a "ledger" line with the balance as it stands.
  void WriteLedger(const char* reason);

  // A note in the journal and on the debugger output.
  void Report(const std::string& text, const std::string& detailsJson = "{}");

 private:
  Runtime() = default;
  void LoadFromEnvironment();
  void ScheduleExit();

  HMODULE module_ = nullptr;
  bool started_ = false;
  standin::Journal journal_;
  standin::Ledger ledger_;
  standin::Scenario scenario_;
  DeliveryPump pump_;
  int factoryCalls_ = 0;
  std::uint64_t navigationIds_ = 0;
  HWND lastParent_ = nullptr;
};

}  // namespace quarvelin::standin
