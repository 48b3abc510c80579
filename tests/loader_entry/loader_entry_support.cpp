/*
 * Shared helpers for the loader-entry tests. They locate and load the fake client libraries built
 * next to the test programs and read each library's recorded factory calls through its exports.
 * They also record completions, pump the thread's message loop, clear the loader variables and
 * make temporary folders. A FakeClientLibrary resets the library's record when it loads it and
 * again before freeing it, so each test sees only its own calls.
 */
#include "tests/loader_entry/loader_entry_support.h"

#include <fstream>

namespace quarvelin::testing {

namespace {

std::filesystem::path ExecutableFolder() {
  // 32768 wide characters is the longest path Windows allows. GetModuleFileNameW returns the
  // number of characters it copied, so resize trims the buffer. If the call fails it returns 0 and
  // the folder comes out empty.
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  return std::filesystem::path(path).parent_path();
}

// GetProcAddress returns a FARPROC, which is cast through void* to the requested pointer type. The
// result is null when the export is missing, and every caller checks for that.
template <typename Function>
Function Export(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

std::wstring FakeClientFolder(const std::wstring& variant) {
  // The test programs run from <build>/tests/bin, so ".." leads to <build>/tests. weakly_canonical
  // resolves the ".." even if the variant folder does not exist. make_preferred turns separators
  // into backslashes to match those ClientDllPath appends.
  const std::filesystem::path folder = ExecutableFolder() / L".." / L"fake_clients" / variant;
  return std::filesystem::weakly_canonical(folder).make_preferred().wstring();
}

std::wstring ClientDllPath(const std::wstring& runtimeFolder) {
  return runtimeFolder + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
}

FakeClientLibrary::FakeClientLibrary(const std::wstring& variant)
    : folder_(FakeClientFolder(variant)), module_(LoadLibraryW(ClientDllPath(folder_).c_str())) {
  // A failure is recorded but construction carries on with a null module, and every other member
  // checks for that null.
  EXPECT_NE(module_, nullptr) << "stand-in client library missing: " << ::testing::PrintToString(folder_);
  if (module_ == nullptr) return;
  if (auto reset = Export<fake_client::ResetFunction>(module_, fake_client::ResetExport)) reset();
}

FakeClientLibrary::~FakeClientLibrary() {
  if (module_ == nullptr) return;
  if (auto reset = Export<fake_client::ResetFunction>(module_, fake_client::ResetExport)) reset();
  FreeLibrary(module_);
}

std::vector<fake_client::FactoryCall> FakeClientLibrary::Calls() const {
  std::vector<fake_client::FactoryCall> calls;
  if (module_ == nullptr) return calls;
  auto count = Export<fake_client::CallCountFunction>(module_, fake_client::CallCountExport);
  auto at = Export<fake_client::CallAtFunction>(module_, fake_client::CallAtExport);
  if (count == nullptr || at == nullptr) return calls;
  // count() is called again on each pass. An index that at() rejects is skipped instead of ending
  // the list.
  for (std::int32_t i = 0; i < count(); ++i) {
    fake_client::FactoryCall call;
    if (at(i, &call)) calls.push_back(call);
  }
  return calls;
}

std::int32_t FakeClientLibrary::UnloadQueryCount() const {
  // Returns -1 both when no library is loaded and when the library lacks the export.
  if (module_ == nullptr) return -1;
  auto count = Export<fake_client::UnloadQueryCountFunction>(module_, fake_client::UnloadQueryCountExport);
  return count != nullptr ? count() : -1;
}

Microsoft::WRL::ComPtr<RecordingCompletedHandler> RecordingCompletedHandler::Create() {
  return MakeComObject<RecordingCompletedHandler>();
}

HRESULT STDMETHODCALLTYPE RecordingCompletedHandler::Invoke(HRESULT errorCode, ICoreWebView2Environment* result) {
  completions_.push_back({errorCode, result});
  return E_UNEXPECTED;  // the loader must ignore what the caller's handler returns
}

bool PumpMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // done is checked before the first wait, so a condition that already holds returns at once.
  while (!done()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    // The wait wakes on any queued input or when the time left runs out. The loop after it then
    // drains every waiting message, so work posted to this thread runs.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left.count()), QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return true;
}

void PumpMessagesFor(std::chrono::milliseconds duration) {
  // done never holds, so the loop runs the full duration; the false it returns is ignored.
  PumpMessagesUntil([] { return false; }, duration);
}

ScopedCleanLoaderEnvironment::ScopedCleanLoaderEnvironment() {
  for (const wchar_t* name : {L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"WEBVIEW2_USER_DATA_FOLDER",
                              L"WEBVIEW2_USE_EDGE_VIEW", L"WEBVIEW2_RELEASE_CHANNELS",
                              L"WEBVIEW2_CHANNEL_SEARCH_KIND", L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE"}) {
    // A nullopt value removes the variable for as long as this object lives.
    variables_.push_back(std::make_unique<ScopedEnvironmentVariable>(name, std::nullopt));
  }
}

ScopedTemporaryFolder::ScopedTemporaryFolder() {
  wchar_t name[64];
  // The counter is shared by all instances in the process. Together with the process id it keeps
  // folder names distinct within one test run and between runs happening at the same time.
  static std::atomic<int> serial{0};
  wsprintfW(name, L"quarvelin-loader-%lu-%d", GetCurrentProcessId(), ++serial);
  path_ = std::filesystem::temp_directory_path() / name;
  std::filesystem::create_directories(path_);
}

ScopedTemporaryFolder::~ScopedTemporaryFolder() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal, such as of a file still in use, from throwing
  // out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::wstring WriteUnloadableClientDll(const std::wstring& runtimeFolder) {
  const std::wstring path = ClientDllPath(runtimeFolder);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The temporary stream is closed at the end of this statement, so the file is complete on disk
  // before the loader tries to load it.
  std::ofstream(std::filesystem::path(path), std::ios::binary) << "not a library";
  return path;
}

}  // namespace quarvelin::testing
