/*
 * Routes the event-tracing function table to static functions that find the live FakeEventTracing
 * through the file-level Active pointer. Each of those functions records its call into that
 * instance's public vectors and answers as its FakeTraceSession says. Constructing an instance
 * makes it the active one and installs the table through its override_ member, and destroying it
 * clears Active. The static functions dereference Active unconditionally, so they may run only
 * while an instance lives, and only the newest instance receives calls.
 */
#include "tests/loader_telemetry/fake_event_tracing.h"

#include <algorithm>

namespace quarvelin::testing {

namespace {
// The instance the static callbacks report to; it is set by the constructor and cleared by the
// destructor.
FakeEventTracing* Active = nullptr;
}  // namespace

// Members are built in declaration order, so session_ is set before override_ installs the table.
FakeEventTracing::FakeEventTracing(FakeTraceSession session) : session_(session), override_(Functions()) {
  Active = this;
}

FakeEventTracing::~FakeEventTracing() { Active = nullptr; }

// Counts entries in Calls that equal the given name exactly, so "Register" does not also match
// "Unregister".
std::size_t FakeEventTracing::CountOf(const std::string& call) const {
  return static_cast<std::size_t>(std::count(Calls.begin(), Calls.end(), call));
}

EventTracingApi FakeEventTracing::Functions() {
  EventTracingApi api;
  api.Register = &FakeEventTracing::Register;
  api.SetInformation = &FakeEventTracing::SetInformation;
  api.WriteTransfer = &FakeEventTracing::WriteTransfer;
  api.Unregister = &FakeEventTracing::Unregister;
  return api;
}

// The call and provider are recorded before RegisterResult is checked, so a failed registration
// still shows in Calls, and on failure *handle is left untouched.
ULONG WINAPI FakeEventTracing::Register(LPCGUID providerId, PENABLECALLBACK enableCallback, PVOID context,
                                        PREGHANDLE handle) {
  FakeEventTracing& self = *Active;
  self.Calls.emplace_back("Register");
  if (providerId != nullptr) self.RegisteredProvider = *providerId;
  if (self.session_.RegisterResult != ERROR_SUCCESS) return self.session_.RegisterResult;
  *handle = FakeRegistrationHandle;
  const FakeTraceSession& session = self.session_;
  // Plays a session that is attached at registration: control code 1 carries the session's level
  // and keywords. When DisablesAfterEnabling is set, control code 0 follows at once, before any
  // write can happen.
  if (session.Listening && enableCallback != nullptr) {
    enableCallback(providerId, 1, session.Level, session.MatchAnyKeyword, session.MatchAllKeyword, nullptr, context);
    if (session.DisablesAfterEnabling) enableCallback(providerId, 0, 0, 0, 0, nullptr, context);
  }
  return ERROR_SUCCESS;
}

// Keeps the raw bytes and the information class so tests can compare the traits block byte for
// byte.
ULONG WINAPI FakeEventTracing::SetInformation(REGHANDLE, EVENT_INFO_CLASS informationClass, PVOID information,
                                              ULONG length) {
  FakeEventTracing& self = *Active;
  self.Calls.emplace_back("SetInformation");
  self.TraitsInformationClass = static_cast<ULONG>(informationClass);
  const auto* bytes = static_cast<const std::uint8_t*>(information);
  self.Traits.assign(bytes, bytes + length);
  return ERROR_SUCCESS;
}

// Copies every data block during the call, so the test can inspect the bytes after the caller's
// buffers are gone; only the low byte of Reserved is kept as Type.
ULONG WINAPI FakeEventTracing::WriteTransfer(REGHANDLE handle, PCEVENT_DESCRIPTOR descriptor, LPCGUID activityId,
                                             LPCGUID relatedActivityId, ULONG dataCount,
                                             PEVENT_DATA_DESCRIPTOR data) {
  FakeEventTracing& self = *Active;
  self.Calls.emplace_back("WriteTransfer");
  RecordedWrite write;
  write.Handle = handle;
  write.Descriptor = *descriptor;
  write.ActivityIdGiven = activityId != nullptr;
  write.RelatedActivityIdGiven = relatedActivityId != nullptr;
  for (ULONG i = 0; i < dataCount; ++i) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data[i].Ptr);
    write.Data.push_back({std::vector<std::uint8_t>(bytes, bytes + data[i].Size), data[i].Reserved & 0xFFu});
  }
  self.Writes.push_back(std::move(write));
  return ERROR_SUCCESS;
}

// Keeps each handle so tests can check that the released handle is the one Register gave out.
ULONG WINAPI FakeEventTracing::Unregister(REGHANDLE handle) {
  FakeEventTracing& self = *Active;
  self.Calls.emplace_back("Unregister");
  self.UnregisteredHandles.push_back(handle);
  return ERROR_SUCCESS;
}

}  // namespace quarvelin::testing
