// quarvelin-doctor sign [--at SECONDS]: the three signed headers exactly as the
// shell sets them, produced by the shell's own request handler running against
// a request whose header collection records each header it is given.
#include <windows.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "base/utf_conversion.h"
#include "host/compute_signature.h"
#include "host/request_signer.h"
#include "tools/doctor/doctor_commands.h"
#include "webview/recording_request.h"

namespace quarvelin::doctor {

namespace {

// The seconds the shell's clock can express: 100-nanosecond ticks in 64 bits.
constexpr std::int64_t LatestSecond = std::numeric_limits<std::int64_t>::max() / TicksPerSecond;

// "-"? digits, nothing else, within what the clock can express. Stricter than
// the loader's WideToInt (read like _wtoi): a typo on the command line must be
// refused, not read as a prefix or clamped.
std::optional<std::int64_t> ParseSeconds(std::wstring_view text) {
  bool negative = false;
  if (!text.empty() && text.front() == L'-') {
    negative = true;
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::int64_t magnitude = 0;
  for (const wchar_t c : text) {
    if (c < L'0' || c > L'9') return std::nullopt;
    magnitude = magnitude * 10 + (c - L'0');
    if (magnitude > LatestSecond) return std::nullopt;
  }
  return negative ? -magnitude : magnitude;
}

}  // namespace

int RunSignCommand(std::span<const std::wstring_view> args) {
  std::optional<std::int64_t> second;
  if (!args.empty()) {
    if (args[0] != L"--at") return UsageError("sign: unknown argument (the only option is --at SECONDS)");
    if (args.size() < 2) return UsageError("sign: --at needs a value: whole seconds since 1970, for example --at 1700000000");
    if (args.size() > 2) return UsageError("sign: too many arguments (give --at SECONDS once, or nothing)");
    second = ParseSeconds(args[1]);
    if (!second) {
      return UsageError("sign: --at takes whole seconds since 1970 as decimal digits with an optional leading '-', "
                        "between -" + std::to_string(LatestSecond) + " and " + std::to_string(LatestSecond));
    }
  }

  const RecordingRequestObjects request = MakeRecordingRequest();
  if (!request.Args) {
    WriteErr("quarvelin-doctor: sign: out of memory\n");
    return 1;
  }
  if (second) {
    SignWebResourceRequestAt(request.Args.Get(), *second * TicksPerSecond);
  } else {
    OnWebResourceRequested(nullptr, request.Args.Get());
  }
  for (const auto& [name, value] : request.Headers->Set) WriteOut(WideToUtf8(name) + ": " + WideToUtf8(value) + "\n");
  if (request.Headers->Set.size() != 3) {
    WriteErr("quarvelin-doctor: sign: the request was left unsigned; the reason is on the debugger output\n");
    return 1;
  }
  return 0;
}

}  // namespace quarvelin::doctor
