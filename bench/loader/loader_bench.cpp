// Prints how long the loader takes to settle its settings and find a runtime,
// with nothing configured and with all five channels registered under both
// registry roots, against the start-up of a minimal window program measured
// in the same run.
//
// It registers its own runtimes (dummy client libraries in a temporary
// folder) and removes them afterwards; it refuses to run where real
// registrations or policies exist, so that it never disturbs a real machine.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "loader/debug_output.h"
#include "loader/loader_settings.h"
#include "loader/registry_key.h"
#include "loader/runtime_channels.h"
#include "loader/runtime_discovery.h"

namespace quarvelin {
namespace {

constexpr int Repeats = 200;
constexpr int StartupRepeats = 7;
constexpr wchar_t UpdateServiceKey[] = L"Software\\Microsoft\\EdgeUpdate";
constexpr wchar_t PolicyKey[] = L"Software\\Policies\\Microsoft\\Edge\\WebView2";

double Now() {
  static const double ticksPerMicrosecond = [] {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(frequency.QuadPart) / 1e6;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / ticksPerMicrosecond;
}

double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// One settle-and-search, as the entry does it at start-up.
double TimeOneLoaderStart() {
  const double start = Now();
  const LoaderSettings settings = ResolveLoaderSettings(nullptr, nullptr, nullptr);
  std::wstring clientPath;
  if (settings.BrowserExecutableFolder && !settings.BrowserExecutableFolder->empty()) {
    (void)ResolveFixedRuntime(*settings.BrowserExecutableFolder, clientPath);
  } else {
    (void)FindInstalledRuntime(settings, clientPath);
  }
  return Now() - start;
}

struct Figures {
  double First;
  double Median;
};

Figures MeasureLoader() {
  // The debugger output is captured so that a debugger attached to Wine does
  // not dominate the figures.
  ScopedDebugOutputCapture quiet;
  const double first = TimeOneLoaderStart();
  std::vector<double> samples;
  for (int i = 0; i < Repeats; ++i) samples.push_back(TimeOneLoaderStart());
  return {first, Median(samples)};
}

bool KeyExists(HKEY root, const wchar_t* path, REGSAM view) {
  RegistryKey key;
  return key.Open(root, path, KEY_READ | view) == ERROR_SUCCESS;
}

bool MachineIsClean() {
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    if (KeyExists(root, PolicyKey, 0)) return false;
    for (const RuntimeChannel& channel : RuntimeChannels)
      if (KeyExists(root, channel.ClientStateKey, KEY_WOW64_32KEY)) return false;
    if (KeyExists(root, EdgeBrowserClientKey, KEY_WOW64_32KEY)) return false;
  }
  return true;
}

// Registers all five channels under both roots, each with its own folder.
class BenchRegistrations {
 public:
  explicit BenchRegistrations(bool withLibraries) {
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    folder_ = std::wstring(temp, length) + L"quarvelin_loader_bench_" + std::to_wstring(GetCurrentProcessId());
    machineHadUpdateService_ = KeyExists(HKEY_LOCAL_MACHINE, UpdateServiceKey, KEY_WOW64_32KEY);
    userHadUpdateService_ = KeyExists(HKEY_CURRENT_USER, UpdateServiceKey, KEY_WOW64_32KEY);
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      for (std::size_t c = 0; c < RuntimeChannels.size(); ++c) {
        const std::wstring installation = folder_ + (root == HKEY_LOCAL_MACHINE ? L"\\machine" : L"\\user") +
                                          std::to_wstring(c) + L"\\120.0.2210.91";
        if (withLibraries) {
          const std::filesystem::path dll = std::filesystem::path(installation) / ClientDllRelativePath;
          std::filesystem::create_directories(dll.parent_path());
          std::ofstream(dll, std::ios::binary) << "bench";
        }
        RegistryKey key;
        if (key.Create(root, RuntimeChannels[c].ClientStateKey, KEY_ALL_ACCESS | KEY_WOW64_32KEY) == ERROR_SUCCESS)
          (void)key.WriteText(L"EBWebView", installation);
      }
    }
  }
  ~BenchRegistrations() {
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      const bool hadUpdateService =
          root == HKEY_LOCAL_MACHINE ? machineHadUpdateService_ : userHadUpdateService_;
      if (hadUpdateService) {
        for (const RuntimeChannel& channel : RuntimeChannels)
          (void)DeleteRegistryTree(root, channel.ClientStateKey, KEY_WOW64_32KEY);
      } else {
        (void)DeleteRegistryTree(root, UpdateServiceKey, KEY_WOW64_32KEY);
      }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  BenchRegistrations(const BenchRegistrations&) = delete;
  BenchRegistrations& operator=(const BenchRegistrations&) = delete;

 private:
  std::wstring folder_;
  bool machineHadUpdateService_ = false;
  bool userHadUpdateService_ = false;
};

// Wall time from process creation to the minimal window program's first
// paint (it sets the named event then); its exit is waited for but not timed.
double MeasureWindowStartup() {
  std::wstring exe;
  if (FAILED(GetExecutablePath(exe))) return 0;
  exe = exe.substr(0, exe.rfind(L'\\') + 1) + L"minimal_window_startup.exe";
  std::vector<double> samples;
  for (int i = 0; i < StartupRepeats; ++i) {
    const std::wstring eventName =
        L"Local\\QuarvelinLoaderBenchShown-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(i);
    HANDLE shown = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
    if (shown == nullptr) return 0;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    std::wstring commandLine = L"\"" + exe + L"\" " + eventName;
    const double start = Now();
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
      CloseHandle(shown);
      return 0;
    }
    const HANDLE waits[] = {shown, process.hProcess};
    // The process ending first means it never painted: no sample.
    if (WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0) samples.push_back(Now() - start);
    WaitForSingleObject(process.hProcess, 30000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(shown);
  }
  return samples.empty() ? 0 : Median(samples);
}

void Print(const char* name, const Figures& figures, double startup) {
  std::printf("%-44s first %9.1f us   median of %d %9.1f us", name, figures.First, Repeats, figures.Median);
  if (startup > 0) std::printf("   first/start-up %.4f%%", 100.0 * figures.First / startup);
  std::printf("\n");
}

int Run() {
  if (!MachineIsClean()) {
    std::printf("loader_bench: runtime registrations or loader policies already exist here; not touching them.\n");
    return 2;
  }
  const Figures nothing = MeasureLoader();
  Figures registered{};
  Figures registeredWithoutLibraries{};
  {
    BenchRegistrations registrations(true);
    registered = MeasureLoader();
  }
  {
    BenchRegistrations registrations(false);
    registeredWithoutLibraries = MeasureLoader();
  }
  const double startup = MeasureWindowStartup();

  std::printf("Loader: ResolveLoaderSettings + FindInstalledRuntime, no folders, no options\n");
  if (startup > 0) {
    std::printf("Minimal window program start-up (create process to its first paint), median of %d: %.1f us\n",
                StartupRepeats, startup);
  } else {
    std::printf("Minimal window program start-up: not measured (minimal_window_startup.exe missing)\n");
  }
  Print("nothing configured", nothing, startup);
  Print("5 channels x 2 roots registered", registered, startup);
  Print("5 channels x 2 roots, no client library", registeredWithoutLibraries, startup);
  return 0;
}

}  // namespace
}  // namespace quarvelin

int main() { return quarvelin::Run(); }
