#include "loader/event_tracing_api.h"

#include <atomic>

namespace quarvelin {

namespace {

std::atomic<const EventTracingApi*> OverrideApi{nullptr};

template <typename Function>
Function LookUp(HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

EventTracingApi LoadSystemEventTracingApi() {
  // Only from the system folder: a planted ADVAPI32.dll beside the executable
  // must never be picked up.
  const HMODULE advapi = LoadLibraryExW(L"ADVAPI32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  EventTracingApi api;
  api.Register = LookUp<EventTracingApi::RegisterFunction>(advapi, "EventRegister");
  api.SetInformation = LookUp<EventTracingApi::SetInformationFunction>(advapi, "EventSetInformation");
  api.WriteTransfer = LookUp<EventTracingApi::WriteTransferFunction>(advapi, "EventWriteTransfer");
  api.Unregister = LookUp<EventTracingApi::UnregisterFunction>(advapi, "EventUnregister");
  return api;
}

}  // namespace

const EventTracingApi& SystemEventTracingApi() {
  // The module stays loaded for the life of the process.
  static const EventTracingApi api = LoadSystemEventTracingApi();
  return api;
}

const EventTracingApi& ActiveEventTracingApi() {
  if (const EventTracingApi* api = OverrideApi.load()) return *api;
  return SystemEventTracingApi();
}

ScopedEventTracingApiOverride::ScopedEventTracingApiOverride(const EventTracingApi& api) : api_(api) {
  OverrideApi.store(&api_);
}

ScopedEventTracingApiOverride::~ScopedEventTracingApiOverride() { OverrideApi.store(nullptr); }

}  // namespace quarvelin
