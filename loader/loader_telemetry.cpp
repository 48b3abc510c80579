/*
 * Emits one self-describing TraceLogging error event for each failed attempt. ReportCreationError
 * registers the provider under a mutex and hands it the traits block. It writes the event only if
 * the request that ProviderEnableCallback stored admits it, and then unregisters. BlockWriter
 * builds the traits and metadata blocks at compile time, and the event data sends them ahead of
 * the four fields.
 */
#include "loader/loader_telemetry.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "loader/event_tracing_api.h"

namespace quarvelin {

namespace {

// {951DDD7E-F2FF-5B3F-7137-E2F1A0DD9804}
constexpr GUID ProviderId = {0x951ddd7e, 0xf2ff, 0x5b3f, {0x71, 0x37, 0xe2, 0xf1, 0xa0, 0xdd, 0x98, 0x04}};
// {4F50731A-89CF-4782-B3E0-DCE8C90476BA}
constexpr GUID ProviderGroup = {0x4f50731a, 0x89cf, 0x4782, {0xb3, 0xe0, 0xdc, 0xe8, 0xc9, 0x04, 0x76, 0xba}};

// Written into the traits block, where its 30 characters plus the terminator take 31 of the 52
// bytes.
constexpr std::string_view ProviderName = "Microsoft.MSEdgeWebView.Loader";
constexpr std::string_view EventName = "CreateWebViewEnvironmentError";

constexpr UCHAR LevelError = 2;
constexpr ULONGLONG EventKeyword = 0x0000400000000000ull;  // bit 46 only
constexpr UCHAR EventChannel = 11;                          // the TraceLogging channel

// TraceLogging in-types and out-types of the fields.
constexpr std::uint8_t InTypeInt32 = 7;
constexpr std::uint8_t InTypeUInt8 = 4;
constexpr std::uint8_t InTypeUInt64 = 10;
constexpr std::uint8_t OutTypeFollows = 0x80;
constexpr std::uint8_t OutTypeBoolean = 3;
constexpr std::uint8_t OutTypeHresult = 15;

constexpr std::uint8_t TraitTypeGroup = 1;
constexpr ULONG ProviderSetTraits = 2;  // EventProviderSetTraits
constexpr ULONG ControlCodeDisable = 0;
constexpr ULONG ControlCodeEnable = 1;
constexpr ULONG DescriptorTypeProviderMetadata = 2;
constexpr ULONG DescriptorTypeEventMetadata = 1;

constexpr std::uint64_t PartAPrivacyTags = 0x0000000001000000ull;

// Builds a fixed-size byte block front to back; a block of the wrong size
// fails to compile.
template <std::size_t Size>
class BlockWriter {
 public:
  // Writing past Size during constant evaluation is an out-of-range access, and that is what stops
  // an oversized block from compiling.
  constexpr void Byte(std::uint8_t value) { bytes_[at_++] = value; }
  // Little-endian: 0x1234 is written as 0x34, then 0x12.
  constexpr void UInt16(std::uint16_t value) {
    Byte(static_cast<std::uint8_t>(value & 0xFF));
    Byte(static_cast<std::uint8_t>(value >> 8));
  }
  constexpr void UInt32(std::uint32_t value) {
    UInt16(static_cast<std::uint16_t>(value & 0xFFFF));
    UInt16(static_cast<std::uint16_t>(value >> 16));
  }
  // Adds a terminating zero, so "HRESULT" takes 8 bytes.
  constexpr void Text(std::string_view text) {
    for (char c : text) Byte(static_cast<std::uint8_t>(c));
    Byte(0);
  }
  // Data1 to Data3 are written little-endian and Data4 as stored, 16 bytes in all.
  constexpr void Guid(const GUID& guid) {
    UInt32(guid.Data1);
    UInt16(guid.Data2);
    UInt16(guid.Data3);
    for (unsigned char b : guid.Data4) Byte(b);
  }
  constexpr std::size_t Written() const { return at_; }
  constexpr const std::array<std::uint8_t, Size>& Bytes() const { return bytes_; }

 private:
  std::array<std::uint8_t, Size> bytes_{};
  std::size_t at_ = 0;
};

// 2 size bytes, plus 31 name bytes, plus the 19-byte group trait (2 size, 1 type, 16 GUID) make
// 52.
constexpr std::size_t TraitsSize = 52;
constexpr std::size_t GroupTraitSize = 19;

constexpr std::array<std::uint8_t, TraitsSize> BuildProviderTraits() {
  BlockWriter<TraitsSize> block;
  block.UInt16(TraitsSize);
  block.Text(ProviderName);
  block.UInt16(GroupTraitSize);
  block.Byte(TraitTypeGroup);
  block.Guid(ProviderGroup);
  // Reached when the block is under-filled; because ProviderTraits is constexpr, the throw fails
  // the build instead of running.
  if (block.Written() != TraitsSize) throw "provider traits block has the wrong size";
  return block.Bytes();
}

// 2 size bytes, 1 tag byte, 30 name bytes, and field entries of 10, 17, 19 and 16 bytes (name,
// terminator and type bytes) make 95.
constexpr std::size_t EventMetadataSize = 95;

constexpr std::array<std::uint8_t, EventMetadataSize> BuildEventMetadata() {
  BlockWriter<EventMetadataSize> block;
  block.UInt16(EventMetadataSize);
  block.Byte(0);  // no tags
  block.Text(EventName);
  block.Text("HRESULT");
  block.Byte(InTypeInt32 | OutTypeFollows);
  block.Byte(OutTypeHresult);
  block.Text("ClientDllFound");
  block.Byte(InTypeUInt8 | OutTypeFollows);
  block.Byte(OutTypeBoolean);
  block.Text("InstalledRuntime");
  block.Byte(InTypeUInt8 | OutTypeFollows);
  block.Byte(OutTypeBoolean);
  block.Text("PartA_PrivTags");
  block.Byte(InTypeUInt64);
  if (block.Written() != EventMetadataSize) throw "event metadata has the wrong size";
  return block.Bytes();
}

constexpr std::array<std::uint8_t, TraitsSize> ProviderTraits = BuildProviderTraits();
constexpr std::array<std::uint8_t, EventMetadataSize> EventMetadata = BuildEventMetadata();

// Id, version, opcode and task are zero; only the channel, level and keyword are set.
constexpr EVENT_DESCRIPTOR ErrorEventDescriptor = {0, 0, EventChannel, LevelError, 0, 0, EventKeyword};

// What the trace sessions listening to the provider asked for. It lives for the
// process; the provider is registered only inside ReportCreationError. The
// enable callback may run on a system thread, hence the atomics.
struct ProviderState {
  std::atomic<ULONG> LevelPlusOne{0};  // 0: disabled
  std::atomic<ULONGLONG> KeywordAny{0};
  std::atomic<ULONGLONG> KeywordAll{0};
  REGHANDLE Handle = 0;  // 0: not registered
};

ProviderState LoaderProvider;
// Registration is not nestable: overlapping reports would share one state.
std::mutex ReportMutex;

void NTAPI ProviderEnableCallback(LPCGUID, ULONG controlCode, UCHAR level, ULONGLONG matchAnyKeyword,
                                  ULONGLONG matchAllKeyword, PEVENT_FILTER_DESCRIPTOR, PVOID context) {
  auto* state = static_cast<ProviderState*>(context);
  if (state == nullptr) return;
  switch (controlCode) {
    case ControlCodeEnable:
      // Level 0 asks for every level, so it is stored as 256, above any real level plus one; level
      // 4 is stored as 5.
      state->LevelPlusOne.store(level != 0 ? static_cast<ULONG>(level) + 1 : 256);
      state->KeywordAny.store(matchAnyKeyword);
      state->KeywordAll.store(matchAllKeyword);
      break;
    case ControlCodeDisable:
      state->LevelPlusOne.store(0);
      break;
    default:
      break;
  }
}

// Needs a session level of at least LevelError, bit 46 among the any-keywords, and no all-keyword
// bit other than bit 46; any-keywords of zero leave the event off.
bool IsErrorEventEnabled(const ProviderState& state) {
  return state.LevelPlusOne.load() > LevelError && (state.KeywordAny.load() & EventKeyword) != 0 &&
         (state.KeywordAll.load() & ~EventKeyword) == 0;
}

// The default type, 0, marks plain field data.
EVENT_DATA_DESCRIPTOR DataDescriptor(const void* data, std::size_t size, ULONG type = 0) {
  EVENT_DATA_DESCRIPTOR descriptor{};
  descriptor.Ptr = reinterpret_cast<ULONGLONG>(data);
  descriptor.Size = static_cast<ULONG>(size);
  // The low byte of the reserved word is the descriptor type.
  descriptor.Reserved = type;
  return descriptor;
}

}  // namespace

void ReportCreationError(HRESULT hr, bool clientDllFound, bool installedRuntime) {
  const EventTracingApi& api = ActiveEventTracingApi();
  // Without EventRegister nothing is reported and the lock is never taken.
  if (api.Register == nullptr) return;

  const std::lock_guard<std::mutex> lock(ReportMutex);
  // A recorded handle means a registration is live, so this report is dropped rather than sharing
  // its state.
  if (LoaderProvider.Handle != 0) return;
  REGHANDLE handle = 0;
  GUID providerId = ProviderId;
  // LoaderProvider is the callback context, so sessions already listening can store their request
  // in it before Register returns; a failed registration drops the report.
  if (api.Register(&providerId, &ProviderEnableCallback, &LoaderProvider, &handle) != ERROR_SUCCESS) return;
  LoaderProvider.Handle = handle;

  if (api.SetInformation != nullptr) {
    // Copied because SetInformation takes a non-const pointer; its result is ignored.
    std::array<std::uint8_t, TraitsSize> traits = ProviderTraits;
    api.SetInformation(handle, static_cast<EVENT_INFO_CLASS>(ProviderSetTraits), traits.data(),
                       static_cast<ULONG>(traits.size()));
  }

  if (IsErrorEventEnabled(LoaderProvider) && api.WriteTransfer != nullptr) {
    // Order and sizes must match the metadata: an int32 HRESULT, two one-byte booleans, then the
    // 64-bit privacy tags.
    const std::int32_t hresultField = hr;
    const std::uint8_t clientDllFoundField = clientDllFound ? 1 : 0;
    const std::uint8_t installedRuntimeField = installedRuntime ? 1 : 0;
    const std::uint64_t privacyTagsField = PartAPrivacyTags;
    // The two leading descriptors, typed 2 and 1, carry the traits and metadata blocks so that the
    // event describes itself; the six descriptors match the count passed below.
    EVENT_DATA_DESCRIPTOR data[6] = {
        DataDescriptor(ProviderTraits.data(), ProviderTraits.size(), DescriptorTypeProviderMetadata),
        DataDescriptor(EventMetadata.data(), EventMetadata.size(), DescriptorTypeEventMetadata),
        DataDescriptor(&hresultField, sizeof hresultField),
        DataDescriptor(&clientDllFoundField, sizeof clientDllFoundField),
        DataDescriptor(&installedRuntimeField, sizeof installedRuntimeField),
        DataDescriptor(&privacyTagsField, sizeof privacyTagsField),
    };
    EVENT_DESCRIPTOR descriptor = ErrorEventDescriptor;
    api.WriteTransfer(handle, &descriptor, nullptr, nullptr, 6, data);
  }

  // Cleared before unregistering so the next report starts disabled until its own sessions answer;
  // setting the handle back to 0 lets the guard above admit it.
  LoaderProvider.LevelPlusOne.store(0);
  LoaderProvider.Handle = 0;
  if (api.Unregister != nullptr) api.Unregister(handle);
}

}  // namespace quarvelin
