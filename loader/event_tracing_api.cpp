#include "loader/event_tracing_api.h"

namespace quarvelin {

namespace {

EventTracingApi LoadSystemEventTracingApi() {
  // Only from the system folder: a planted ADVAPI32.dll beside the executable
  // must never be picked up.
  const HMODULE advapi = LoadLibraryExW(L"ADVAPI32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  EventTracingApi api;
  api.Register = LookUpFunction<EventTracingApi::RegisterFunction>(advapi, "EventRegister");
  api.SetInformation = LookUpFunction<EventTracingApi::SetInformationFunction>(advapi, "EventSetInformation");
  api.WriteTransfer = LookUpFunction<EventTracingApi::WriteTransferFunction>(advapi, "EventWriteTransfer");
  api.Unregister = LookUpFunction<EventTracingApi::UnregisterFunction>(advapi, "EventUnregister");
  return api;
}

}  // namespace

const EventTracingApi& SystemEventTracingApi() {
  // The module stays loaded for the life of the process.
  static const EventTracingApi api = LoadSystemEventTracingApi();
  return api;
}

const EventTracingApi& ActiveEventTracingApi() {
  if (const EventTracingApi* api = ScopedEventTracingApiOverride::Current()) return *api;
  return SystemEventTracingApi();
}

}  // namespace quarvelin
