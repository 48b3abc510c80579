// quarvelin-doctor runtime [--create]: the support view of "the game won't
// start". It settles the loader settings exactly as the shell does (no
// folders, no options), shows them, shows which runtime the loader would use
// or why it found none, and the loader's own diagnostic lines. With --create it
// also creates the environment and waits for the completion.
#include <windows.h>
#include <wrl/client.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/format_hresult_hex.h"
#include "base/utf_conversion.h"
#include "loader/attempt_environment_creation.h"
#include "loader/create_webview_environment.h"
#include "loader/debug_output.h"
#include "loader/loader_settings.h"
#include "tools/doctor/doctor_commands.h"
#include "webview/com_apartment.h"
#include "webview/com_object.h"
#include "webview/webview_interfaces.h"

namespace quarvelin::doctor {

namespace {

using Microsoft::WRL::ComPtr;

constexpr auto CompletionTimeout = std::chrono::seconds(30);

void WriteField(std::string_view name, std::string_view value) {
  std::string line(name);
  line += ": ";
  line += value;
  line += "\n";
  WriteOut(line);
}

// Absent and empty folders mean different things to the loader.
std::string FolderText(const std::optional<std::wstring>& folder) {
  if (!folder) return "(absent)";
  if (folder->empty()) return "(empty)";
  return WideToUtf8(*folder);
}

std::string BoolText(bool value) { return value ? "true" : "false"; }


// The mask, then the channels it allows by name. The mask counts only once
// some source has set it.
std::string ReleaseChannelsText(std::uint32_t mask, bool set) {
  if (!set) return std::to_string(mask) + " (not set: every channel)";
  constexpr const char* Names[] = {"stable", "beta", "dev", "canary", "internal"};
  std::string text = std::to_string(mask) + " (";
  bool first = true;
  for (std::uint32_t bit = 0; bit < 5; ++bit) {
    if ((mask & (1u << bit)) == 0) continue;
    if (!first) text += ", ";
    text += Names[bit];
    first = false;
  }
  text += first ? "none)" : ")";
  return text;
}

void WriteSettings(const LoaderSettings& settings) {
  WriteField("BrowserExecutableFolder", FolderText(settings.BrowserExecutableFolder));
  WriteField("UserDataFolder", FolderText(settings.UserDataFolder));
  WriteField("EnvironmentOptions", settings.EnvironmentOptions ? "(given)" : "(none)");
  WriteField("ChannelSearchKind", std::to_string(settings.ChannelSearchKind));
  WriteField("UseEdgeView", BoolText(settings.UseEdgeView));
  WriteField("ReleaseChannelsSet", BoolText(settings.ReleaseChannelsSet));
  WriteField("ChannelSearchKindSet", BoolText(settings.ChannelSearchKindSet));
  WriteField("ReleaseChannels", ReleaseChannelsText(settings.ReleaseChannels, settings.ReleaseChannelsSet));
}

// Receives the environment's completion on this thread's message loop.
class CompletionWaiter final : public ComObject<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> {
 public:
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Environment* result) override {
    if (!completed_) {
      completed_ = true;
      errorCode_ = errorCode;
      environmentArrived_ = result != nullptr;
    }
    return S_OK;
  }

  bool Completed() const { return completed_; }
  HRESULT ErrorCode() const { return errorCode_; }
  bool EnvironmentArrived() const { return environmentArrived_; }

 private:
  bool completed_ = false;
  HRESULT errorCode_ = S_OK;
  bool environmentArrived_ = false;
};

// Runs this thread's message loop until the completion arrives or time is up.
bool WaitForCompletion(const CompletionWaiter& waiter) {
  const auto deadline = std::chrono::steady_clock::now() + CompletionTimeout;
  while (!waiter.Completed()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return true;
}

// Creates the environment as the shell would and shows how it went. The exit
// code stays the answer to "is there a runtime"; these lines say the rest.
void CreateAndWait() {
  // The same apartment as the shell's GUI thread, or the runtime refuses.
  // Declared first: the waiter and what it was given go before it is left.
  const SingleThreadedApartment apartment;
  const ComPtr<CompletionWaiter> waiter = MakeComObject<CompletionWaiter>();
  const HRESULT started = CreateWebViewEnvironment(nullptr, nullptr, nullptr, waiter.Get());
  WriteField("Create", FormatHresult(started));
  if (SUCCEEDED(started)) {
    if (WaitForCompletion(*waiter.Get())) {
      WriteField("Completion", FormatHresult(waiter->ErrorCode()));
      WriteField("Environment", waiter->EnvironmentArrived() ? "yes" : "no");
    } else {
      WriteField("Completion", "(none within 30 seconds)");
    }
  }
}

}  // namespace

int RunRuntimeCommand(std::span<const std::wstring_view> args) {
  bool create = false;
  for (const std::wstring_view arg : args) {
    if (arg == L"--create" && !create) {
      create = true;
    } else {
      return UsageError("runtime: unknown argument '" + WideToUtf8(arg) + "'");
    }
  }

  const ScopedDebugOutputCapture capture;
  const LoaderSettings settings = ResolveLoaderSettings(nullptr, nullptr, nullptr);
  WriteSettings(settings);

  const RuntimeLocation location = LocateRuntime(settings);
  if (location.Result == S_OK) {
    WriteField("ClientDll", WideToUtf8(location.ClientPath));
    WriteField("RuntimeKind", std::to_string(location.RuntimeKind));
  } else {
    WriteField("Result", FormatHresult(location.Result));
  }

  if (create) CreateAndWait();

  for (const std::wstring& line : capture.Lines()) WriteOut(WideToUtf8(line));
  return location.Result == S_OK ? 0 : 1;
}

}  // namespace quarvelin::doctor
