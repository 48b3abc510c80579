// The creation-error event: its provider, its bytes and when it is written.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "loader/event_tracing_api.h"
#include "base/format_hresult_hex.h"
#include "loader/loader_telemetry.h"
#include "tests/loader_telemetry/fake_event_tracing.h"

namespace quarvelin {
namespace {

using testing::FakeEventTracing;
using testing::FakeTraceSession;
using Bytes = std::vector<std::uint8_t>;

// The provider traits block, byte by byte.
constexpr std::array<std::uint8_t, 52> ExpectedTraits = {
    0x34, 0x00,  // total size 52
    // "Microsoft.MSEdgeWebView.Loader" and its terminator
    0x4D, 0x69, 0x63, 0x72, 0x6F, 0x73, 0x6F, 0x66, 0x74, 0x2E, 0x4D, 0x53, 0x45, 0x64, 0x67, 0x65,
    0x57, 0x65, 0x62, 0x56, 0x69, 0x65, 0x77, 0x2E, 0x4C, 0x6F, 0x61, 0x64, 0x65, 0x72, 0x00,
    0x13, 0x00,  // trait size 19
    0x01,        // trait type: provider group
    // {4F50731A-89CF-4782-B3E0-DCE8C90476BA}
    0x1A, 0x73, 0x50, 0x4F, 0xCF, 0x89, 0x82, 0x47, 0xB3, 0xE0, 0xDC, 0xE8, 0xC9, 0x04, 0x76, 0xBA};

// The event metadata, byte by byte.
constexpr std::array<std::uint8_t, 95> ExpectedEventMetadata = {
    0x5F, 0x00,  // size 95
    0x00,        // no tags
    // "CreateWebViewEnvironmentError"
    0x43, 0x72, 0x65, 0x61, 0x74, 0x65, 0x57, 0x65, 0x62, 0x56, 0x69, 0x65, 0x77, 0x45, 0x6E, 0x76,
    0x69, 0x72, 0x6F, 0x6E, 0x6D, 0x65, 0x6E, 0x74, 0x45, 0x72, 0x72, 0x6F, 0x72, 0x00,
    // "HRESULT": int32 with an out-type, HRESULT
    0x48, 0x52, 0x45, 0x53, 0x55, 0x4C, 0x54, 0x00, 0x87, 0x0F,
    // "ClientDllFound": uint8 with an out-type, boolean
    0x43, 0x6C, 0x69, 0x65, 0x6E, 0x74, 0x44, 0x6C, 0x6C, 0x46, 0x6F, 0x75, 0x6E, 0x64, 0x00, 0x84, 0x03,
    // "InstalledRuntime": uint8 with an out-type, boolean
    0x49, 0x6E, 0x73, 0x74, 0x61, 0x6C, 0x6C, 0x65, 0x64, 0x52, 0x75, 0x6E, 0x74, 0x69, 0x6D, 0x65, 0x00,
    0x84, 0x03,
    // "PartA_PrivTags": uint64
    0x50, 0x61, 0x72, 0x74, 0x41, 0x5F, 0x50, 0x72, 0x69, 0x76, 0x54, 0x61, 0x67, 0x73, 0x00, 0x0A};

// {951DDD7E-F2FF-5B3F-7137-E2F1A0DD9804}
constexpr GUID ExpectedProviderId = {0x951ddd7e, 0xf2ff, 0x5b3f, {0x71, 0x37, 0xe2, 0xf1, 0xa0, 0xdd, 0x98, 0x04}};

// Turns a fixed array into a vector so it compares directly with the recorded bytes.
template <std::size_t N>
Bytes ToBytes(const std::array<std::uint8_t, N>& bytes) {
  return Bytes(bytes.begin(), bytes.end());
}

// Lowest byte first, exactly size bytes: LittleEndian(0x80070002, 4) gives {0x02, 0x00, 0x07,
// 0x80}.
Bytes LittleEndian(std::uint64_t value, std::size_t size) {
  Bytes bytes;
  for (std::size_t i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return bytes;
}

// Level 0 with MatchAny all ones and MatchAll 0 passes every enable rule tested below.
FakeTraceSession ListeningToEverything() {
  FakeTraceSession session;
  session.Listening = true;
  return session;
}

// One report must register the provider, set the traits with information class 2, write one event
// with a fixed descriptor and six data blocks, and release the same handle.
TEST(LoaderTelemetry, WritesTheErrorEventWithItsExactLayout) {
  FakeEventTracing tracing(ListeningToEverything());
  ReportCreationError(static_cast<HRESULT>(0x80070002), true, false);

  EXPECT_TRUE(IsEqualGUID(tracing.RegisteredProvider, ExpectedProviderId));
  EXPECT_EQ(tracing.TraitsInformationClass, 2u);
  EXPECT_EQ(tracing.Traits, ToBytes(ExpectedTraits));

  ASSERT_EQ(tracing.Writes.size(), 1u);
  const testing::RecordedWrite& write = tracing.Writes[0];
  EXPECT_EQ(write.Handle, testing::FakeRegistrationHandle);
  EXPECT_FALSE(write.ActivityIdGiven);
  EXPECT_FALSE(write.RelatedActivityIdGiven);
  EXPECT_EQ(write.Descriptor.Id, 0);
  EXPECT_EQ(write.Descriptor.Version, 0);
  EXPECT_EQ(write.Descriptor.Channel, 11);
  EXPECT_EQ(write.Descriptor.Level, 2);
  EXPECT_EQ(write.Descriptor.Opcode, 0);
  EXPECT_EQ(write.Descriptor.Task, 0);
  EXPECT_EQ(write.Descriptor.Keyword, 0x0000400000000000ull);

  // The traits (type 2) and the metadata (type 1) come first. They are followed by the four fields
  // in metadata order: a 4-byte HRESULT, two one-byte booleans and an 8-byte value.
  ASSERT_EQ(write.Data.size(), 6u);
  EXPECT_EQ(write.Data[0].Type, 2u);
  EXPECT_EQ(write.Data[0].Bytes, ToBytes(ExpectedTraits));
  EXPECT_EQ(write.Data[1].Type, 1u);
  EXPECT_EQ(write.Data[1].Bytes, ToBytes(ExpectedEventMetadata));
  EXPECT_EQ(write.Data[2].Bytes, LittleEndian(0x80070002, 4));
  EXPECT_EQ(write.Data[3].Bytes, Bytes{1});
  EXPECT_EQ(write.Data[4].Bytes, Bytes{0});
  // 0x0000000001000000 in eight little-endian bytes is 00 00 00 01 00 00 00 00.
  EXPECT_EQ(write.Data[5].Bytes, LittleEndian(0x0000000001000000ull, 8));
  for (std::size_t i = 2; i < write.Data.size(); ++i) EXPECT_EQ(write.Data[i].Type, 0u) << "field " << i;

  EXPECT_EQ(tracing.Calls, (std::vector<std::string>{"Register", "SetInformation", "WriteTransfer", "Unregister"}));
  EXPECT_EQ(tracing.UnregisteredHandles, std::vector<REGHANDLE>{testing::FakeRegistrationHandle});
}

struct FieldCase {
  HRESULT Hr;
  bool ClientDllFound;
  bool InstalledRuntime;
};

class LoaderTelemetryFields : public ::testing::TestWithParam<FieldCase> {};

// Each field's bytes follow its argument. The HRESULT goes through uint32 so negative values
// compare as their raw bits.
TEST_P(LoaderTelemetryFields, CarryTheAttemptsOutcome) {
  const FieldCase& field = GetParam();
  FakeEventTracing tracing(ListeningToEverything());
  ReportCreationError(field.Hr, field.ClientDllFound, field.InstalledRuntime);
  ASSERT_EQ(tracing.Writes.size(), 1u);
  const auto& data = tracing.Writes[0].Data;
  ASSERT_EQ(data.size(), 6u);
  EXPECT_EQ(data[2].Bytes, LittleEndian(static_cast<std::uint32_t>(field.Hr), 4));
  EXPECT_EQ(data[3].Bytes, Bytes{static_cast<std::uint8_t>(field.ClientDllFound)});
  EXPECT_EQ(data[4].Bytes, Bytes{static_cast<std::uint8_t>(field.InstalledRuntime)});
}

INSTANTIATE_TEST_SUITE_P(Outcomes, LoaderTelemetryFields,
                         ::testing::Values(FieldCase{static_cast<HRESULT>(0x80070002), false, true},
                                           FieldCase{static_cast<HRESULT>(0x800700C1), true, true},
                                           FieldCase{static_cast<HRESULT>(0x8007007F), true, false},
                                           FieldCase{static_cast<HRESULT>(0x80004005), false, false}));

// Name becomes the test name suffix, and Written says whether the session settings should let the
// event through.
struct EnableCase {
  const char* Name;
  UCHAR Level;
  ULONGLONG MatchAny;
  ULONGLONG MatchAll;
  bool DisablesAfterEnabling;
  bool Written;
};

class LoaderTelemetryEnableRules : public ::testing::TestWithParam<EnableCase> {};

TEST_P(LoaderTelemetryEnableRules, DecideWhetherTheEventIsWritten) {
  const EnableCase& rule = GetParam();
  FakeTraceSession session;
  session.Listening = true;
  session.Level = rule.Level;
  session.MatchAnyKeyword = rule.MatchAny;
  session.MatchAllKeyword = rule.MatchAll;
  session.DisablesAfterEnabling = rule.DisablesAfterEnabling;
  FakeEventTracing tracing(session);

  ReportCreationError(E_FAIL, false, true);

  EXPECT_EQ(tracing.Writes.size(), rule.Written ? 1u : 0u);
  // Registered and unregistered whether or not anything was written.
  EXPECT_EQ(tracing.CountOf("Register"), 1u);
  EXPECT_EQ(tracing.CountOf("Unregister"), 1u);
}

constexpr ULONGLONG Bit46 = 0x0000400000000000ull;

// The rows encode the rules. The event is written when the session level is 0 or at least 2, so
// level 1 blocks it. MatchAny must share bit 46 with the event keyword. A non-zero MatchAll must
// lie wholly inside that keyword, so Bit46 | 1 fails on bit 0. A disable right after the enable
// also blocks the write. The lambda names each instance after its Name.
INSTANTIATE_TEST_SUITE_P(
    Sessions, LoaderTelemetryEnableRules,
    ::testing::Values(EnableCase{"LevelZeroMeansAll", 0, ~0ull, 0, false, true},
                      EnableCase{"LevelCriticalOnly", 1, ~0ull, 0, false, false},
                      EnableCase{"LevelError", 2, Bit46, 0, false, true},
                      EnableCase{"LevelVerbose", 5, Bit46, 0, false, true},
                      EnableCase{"KeywordWithoutBit46", 0, ~Bit46, 0, false, false},
                      EnableCase{"NoKeywordAtAll", 0, 0, 0, false, false},
                      EnableCase{"KeywordAllIsBit46", 0, ~0ull, Bit46, false, true},
                      EnableCase{"KeywordAllWithExtraBits", 0, ~0ull, Bit46 | 0x1, false, false},
                      EnableCase{"DisabledAgain", 0, ~0ull, 0, true, false}),
    [](const ::testing::TestParamInfo<EnableCase>& info) { return std::string(info.param.Name); });

// The default session never calls the enable callback, so registration and traits still happen but
// WriteTransfer does not.
TEST(LoaderTelemetry, WithNobodyListeningRegistersAndUnregistersButWritesNothing) {
  FakeEventTracing tracing;  // no session
  ReportCreationError(E_FAIL, true, true);
  EXPECT_EQ(tracing.Calls, (std::vector<std::string>{"Register", "SetInformation", "Unregister"}));
  EXPECT_TRUE(tracing.Writes.empty());
}

// The second report runs with a session that no longer listens. It must not write on the strength
// of the first registration's enable, and each report registers and unregisters anew.
TEST(LoaderTelemetry, ForgetsAnEarlierSessionOnceUnregistered) {
  FakeEventTracing tracing(ListeningToEverything());
  ReportCreationError(E_FAIL, false, true);
  ASSERT_EQ(tracing.Writes.size(), 1u);

  tracing.SetSession(FakeTraceSession{});  // the session has gone away
  ReportCreationError(E_FAIL, false, true);
  EXPECT_EQ(tracing.Writes.size(), 1u);
  EXPECT_EQ(tracing.CountOf("Register"), 2u);
  EXPECT_EQ(tracing.CountOf("Unregister"), 2u);
}

// After a failed registration not even Unregister may follow, so Calls holds "Register" alone.
TEST(LoaderTelemetry, DoesNothingMoreWhenRegistrationFails) {
  FakeTraceSession session = ListeningToEverything();
  session.RegisterResult = ERROR_ACCESS_DENIED;
  FakeEventTracing tracing(session);
  ReportCreationError(E_FAIL, false, true);
  EXPECT_EQ(tracing.Calls, std::vector<std::string>{"Register"});
}

// A system whose advapi lacks "EventRegister" but has the others.
int OtherEventFunctionCalls = 0;
ULONG WINAPI CountedSetInformation(REGHANDLE, EVENT_INFO_CLASS, PVOID, ULONG) {
  ++OtherEventFunctionCalls;
  return ERROR_SUCCESS;
}
ULONG WINAPI CountedWriteTransfer(REGHANDLE, PCEVENT_DESCRIPTOR, LPCGUID, LPCGUID, ULONG, PEVENT_DATA_DESCRIPTOR) {
  ++OtherEventFunctionCalls;
  return ERROR_SUCCESS;
}
ULONG WINAPI CountedUnregister(REGHANDLE) {
  ++OtherEventFunctionCalls;
  return ERROR_SUCCESS;
}

// With Register left unassigned in the table, the report must call none of the other three
// functions. The counter is reset only after the override is installed.
TEST(LoaderTelemetry, DoesNothingWithoutTheRegisterFunction) {
  EventTracingApi withoutRegister;
  withoutRegister.SetInformation = &CountedSetInformation;
  withoutRegister.WriteTransfer = &CountedWriteTransfer;
  withoutRegister.Unregister = &CountedUnregister;
  ScopedEventTracingApiOverride override{withoutRegister};
  OtherEventFunctionCalls = 0;
  ReportCreationError(E_FAIL, false, true);
  EXPECT_EQ(OtherEventFunctionCalls, 0);
}

struct HexCase {
  std::uint32_t Value;
  const wchar_t* Text;
};

class FormatHresultHexText : public ::testing::TestWithParam<HexCase> {};

// The text is always eight upper-case hex digits, zero-padded: 5 gives "00000005".
TEST_P(FormatHresultHexText, IsEightUpperCaseDigits) {
  EXPECT_EQ(FormatHresultHex(static_cast<HRESULT>(GetParam().Value)), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(Values, FormatHresultHexText,
                         ::testing::Values(HexCase{0x80070002u, L"80070002"}, HexCase{5u, L"00000005"},
                                           HexCase{0u, L"00000000"}, HexCase{0xFFFFFFFFu, L"FFFFFFFF"},
                                           HexCase{0x8007007Fu, L"8007007F"}, HexCase{0x0ABCDEF1u, L"0ABCDEF1"}));

}  // namespace
}  // namespace quarvelin
