// Captures what the process writes with OutputDebugStringA, without a
// debugger. OutputDebugStringA raises DBG_PRINTEXCEPTION_C carrying the text;
// a vectored handler sees that exception first and lets it go on unchanged.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

namespace quarvelin::testing {

class DebugOutputProbe {
 public:
  DebugOutputProbe() {
    std::lock_guard lock(Mutex());
    Lines().clear();
    handler_ = AddVectoredExceptionHandler(1, &Observe);
  }
  ~DebugOutputProbe() { RemoveVectoredExceptionHandler(handler_); }
  DebugOutputProbe(const DebugOutputProbe&) = delete;
  DebugOutputProbe& operator=(const DebugOutputProbe&) = delete;

  // Every text written so far, one entry per OutputDebugStringA call.
  std::vector<std::string> Texts() const {
    std::lock_guard lock(Mutex());
    return Lines();
  }

 private:
  static constexpr DWORD PrintException = 0x40010006;  // DBG_PRINTEXCEPTION_C

  static LONG CALLBACK Observe(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    if (record->ExceptionCode == PrintException && record->NumberParameters >= 2) {
      const auto* text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
      const auto length = static_cast<size_t>(record->ExceptionInformation[0]);  // includes the terminator
      std::lock_guard lock(Mutex());
      Lines().emplace_back(text, length > 0 ? length - 1 : 0);
    }
    return EXCEPTION_CONTINUE_SEARCH;
  }
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }

  PVOID handler_ = nullptr;
};

}  // namespace quarvelin::testing
