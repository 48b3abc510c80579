// The four event-tracing functions the loader's telemetry calls, reached
// through a table so that tests can stand in for them. Wine registers
// providers but never calls the enable callback, so the callback's rules can
// only be exercised with functions that do.
#pragma once

#include <windows.h>
#include <evntprov.h>

#include "base/function_override.h"

namespace quarvelin {

struct EventTracingApi {
  using RegisterFunction = ULONG(WINAPI*)(LPCGUID providerId, PENABLECALLBACK enableCallback, PVOID callbackContext,
                                          PREGHANDLE handle);
  using SetInformationFunction = ULONG(WINAPI*)(REGHANDLE handle, EVENT_INFO_CLASS informationClass,
                                                PVOID information, ULONG informationLength);
  using WriteTransferFunction = ULONG(WINAPI*)(REGHANDLE handle, PCEVENT_DESCRIPTOR descriptor, LPCGUID activityId,
                                               LPCGUID relatedActivityId, ULONG dataCount,
                                               PEVENT_DATA_DESCRIPTOR data);
  using UnregisterFunction = ULONG(WINAPI*)(REGHANDLE handle);

  // Null when the system lacks the function; without Register nothing is
  // reported at all.
  RegisterFunction Register = nullptr;
  SetInformationFunction SetInformation = nullptr;
  WriteTransferFunction WriteTransfer = nullptr;
  UnregisterFunction Unregister = nullptr;
};

// The system's functions from "ADVAPI32.dll", which is loaded from the system
// folder once per process (thread-safe).
const EventTracingApi& SystemEventTracingApi();

// The functions the telemetry uses: the system's, unless a test has put others
// in their place.
const EventTracingApi& ActiveEventTracingApi();

// Puts a test's functions in place of the system's while it lives (the
// program's one way of standing in for system functions). Not nestable.
using ScopedEventTracingApiOverride = ScopedFunctionOverride<EventTracingApi>;

}  // namespace quarvelin
