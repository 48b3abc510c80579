// Test support for the loader entry: the stand-in client libraries, a
// recording completion handler, a message pump and a clean loader environment.
#pragma once

#include <windows.h>
#include <unknwn.h>
#include <wrl/client.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/fake_clients/fake_client_record.h"
#include "tests/loader_settings/loader_test_support.h"
#include "webview/webview_interfaces.h"
#include "webview/com_object.h"

namespace quarvelin::testing {

// <build>/tests/fake_clients/<variant>: a runtime folder holding a stand-in
// client library (the test programs live in <build>/tests/bin).
std::wstring FakeClientFolder(const std::wstring& variant);
std::wstring ClientDllPath(const std::wstring& runtimeFolder);

// A stand-in client library loaded by the test itself, so that its record of
// factory calls can be read (and it stays loaded while the test looks).
class FakeClientLibrary {
 public:
  explicit FakeClientLibrary(const std::wstring& variant);
  ~FakeClientLibrary();
  FakeClientLibrary(const FakeClientLibrary&) = delete;
  FakeClientLibrary& operator=(const FakeClientLibrary&) = delete;

  const std::wstring& Folder() const { return folder_; }
  std::vector<fake_client::FactoryCall> Calls() const;
  // Calls of the library's "DllCanUnloadNow"; -1 when it cannot tell.
  std::int32_t UnloadQueryCount() const;

 private:
  std::wstring folder_;
  HMODULE module_ = nullptr;
};

// Records every completion it receives.
class RecordingCompletedHandler final : public ComObject<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> {
 public:
  struct Completion {
    HRESULT ErrorCode = S_OK;
    Microsoft::WRL::ComPtr<ICoreWebView2Environment> Environment;
  };

  static Microsoft::WRL::ComPtr<RecordingCompletedHandler> Create();

  HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Environment* result) override;

  const std::vector<Completion>& Completions() const { return completions_; }

 private:
  std::vector<Completion> completions_;
};

// A bare COM object standing for the caller's options object; it offers no
// options interface, and its reference count can be watched.
class CountedOptionsObject final : public ComObject<IUnknown> {};

// Runs the calling thread's message loop until |done| holds or |timeout| passes.
bool PumpMessagesUntil(const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
// Runs the message loop for |duration| (to see that nothing more arrives).
void PumpMessagesFor(std::chrono::milliseconds duration);

// Removes every WEBVIEW2_* loader variable for the test, and restores them.
class ScopedCleanLoaderEnvironment {
 public:
  ScopedCleanLoaderEnvironment();

 private:
  std::vector<std::unique_ptr<ScopedEnvironmentVariable>> variables_;
};

// A fresh folder below the temporary folder, removed with its contents.
class ScopedTemporaryFolder {
 public:
  ScopedTemporaryFolder();
  ~ScopedTemporaryFolder();
  ScopedTemporaryFolder(const ScopedTemporaryFolder&) = delete;
  ScopedTemporaryFolder& operator=(const ScopedTemporaryFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes a file that exists and opens but is no loadable library at
// <folder>\EBWebView\x64\EmbeddedBrowserWebView.dll; returns its path.
std::wstring WriteUnloadableClientDll(const std::wstring& runtimeFolder);

}  // namespace quarvelin::testing
