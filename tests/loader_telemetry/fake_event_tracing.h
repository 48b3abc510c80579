// Stand-in event-tracing functions that behave as a trace session would: the
// registration calls the enable callback with what the session asked for, and
// every call and written byte is recorded.
#pragma once

#include <windows.h>
#include <evntprov.h>

#include <cstdint>
#include <string>
#include <vector>

#include "loader/event_tracing_api.h"

namespace quarvelin::testing {

// What the pretend trace session asks for when the provider registers.
struct FakeTraceSession {
  bool Listening = false;
  UCHAR Level = 0;  // 0: all levels
  ULONGLONG MatchAnyKeyword = ~0ull;
  ULONGLONG MatchAllKeyword = 0;
  // The session stops listening again before the event (control code 0).
  bool DisablesAfterEnabling = false;
  ULONG RegisterResult = ERROR_SUCCESS;
};

struct RecordedData {
  std::vector<std::uint8_t> Bytes;
  ULONG Type = 0;  // low byte of the descriptor's reserved word
};

struct RecordedWrite {
  REGHANDLE Handle = 0;
  EVENT_DESCRIPTOR Descriptor{};
  bool ActivityIdGiven = false;
  bool RelatedActivityIdGiven = false;
  std::vector<RecordedData> Data;
};

inline constexpr REGHANDLE FakeRegistrationHandle = 0x5EED0001;

// Installs itself in place of the system's functions while it lives.
class FakeEventTracing {
 public:
  explicit FakeEventTracing(FakeTraceSession session = {});
  ~FakeEventTracing();
  FakeEventTracing(const FakeEventTracing&) = delete;
  FakeEventTracing& operator=(const FakeEventTracing&) = delete;

  void SetSession(const FakeTraceSession& session) { session_ = session; }

  // "Register", "SetInformation", "WriteTransfer", "Unregister" in call order.
  std::vector<std::string> Calls;
  GUID RegisteredProvider{};
  std::vector<std::uint8_t> Traits;
  ULONG TraitsInformationClass = 0;
  std::vector<RecordedWrite> Writes;
  std::vector<REGHANDLE> UnregisteredHandles;

  std::size_t CountOf(const std::string& call) const;

 private:
  static ULONG WINAPI Register(LPCGUID providerId, PENABLECALLBACK enableCallback, PVOID context, PREGHANDLE handle);
  static ULONG WINAPI SetInformation(REGHANDLE handle, EVENT_INFO_CLASS informationClass, PVOID information,
                                     ULONG length);
  static ULONG WINAPI WriteTransfer(REGHANDLE handle, PCEVENT_DESCRIPTOR descriptor, LPCGUID activityId,
                                    LPCGUID relatedActivityId, ULONG dataCount, PEVENT_DATA_DESCRIPTOR data);
  static ULONG WINAPI Unregister(REGHANDLE handle);
  static EventTracingApi Functions();

  FakeTraceSession session_;
  ScopedEventTracingApiOverride override_;
};

}  // namespace quarvelin::testing
