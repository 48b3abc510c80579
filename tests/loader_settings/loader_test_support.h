// Scoped changes to the process environment, the registry and the platform
// seam, shared by the loader's tests. Every change is undone when its guard
// goes, so the build tree's private Wine prefix stays as it was.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/environment_variable.h"
#include "loader/registry_key.h"
#include "loader/system_functions.h"

namespace quarvelin::testing {

// Sets (or, with nullopt, removes) one variable and restores its old state.
class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(std::wstring name, const std::optional<std::wstring>& value)
      : name_(std::move(name)), previous_(ReadEnvironmentVariable(name_.c_str())) {
    SetEnvironmentVariableW(name_.c_str(), value ? value->c_str() : nullptr);
  }
  ~ScopedEnvironmentVariable() { SetEnvironmentVariableW(name_.c_str(), previous_ ? previous_->c_str() : nullptr); }
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  std::wstring name_;
  std::optional<std::wstring> previous_;
};

// Owns a registry key path for one test: removes whatever a crashed earlier
// run left there, and on destruction removes the key and every ancestor that
// did not exist before.
class ScopedRegistryPath {
 public:
  ScopedRegistryPath(HKEY root, std::wstring path, REGSAM view) : root_(root), view_(view) {
    EXPECT_EQ(DeleteRegistryTree(root_, path.c_str(), view_), ERROR_SUCCESS);
    // The topmost missing component is what this guard will remove.
    std::size_t end = 0;
    while (true) {
      end = path.find(L'\\', end + 1);
      const std::wstring prefix = path.substr(0, end);
      RegistryKey probe;
      if (probe.Open(root_, prefix.c_str(), KEY_READ | view_) != ERROR_SUCCESS) {
        owned_ = prefix;
        break;
      }
      if (end == std::wstring::npos) break;
    }
  }
  ~ScopedRegistryPath() {
    if (!owned_.empty()) {
      EXPECT_EQ(DeleteRegistryTree(root_, owned_.c_str(), view_), ERROR_SUCCESS);
    }
  }
  ScopedRegistryPath(const ScopedRegistryPath&) = delete;
  ScopedRegistryPath& operator=(const ScopedRegistryPath&) = delete;

 private:
  HKEY root_;
  REGSAM view_;
  std::wstring owned_;
};

// Stores exactly |byteCount| bytes. The registry counts a forgotten string
// terminator in when one happens to follow the data in memory, so the data is
// copied in front of a guard that is no terminator.
inline void WriteRegistryValue(HKEY root, const std::wstring& path, REGSAM view, const wchar_t* name, DWORD type,
                               const void* data, DWORD byteCount) {
  std::vector<BYTE> guarded(byteCount + 2 * sizeof(wchar_t), 0xFF);
  if (byteCount != 0) std::memcpy(guarded.data(), data, byteCount);
  RegistryKey key;
  ASSERT_EQ(key.Create(root, path.c_str(), KEY_ALL_ACCESS | view), ERROR_SUCCESS);
  ASSERT_EQ(key.WriteValue(name, type, guarded.data(), byteCount), ERROR_SUCCESS);
}

inline void WriteRegistryText(HKEY root, const std::wstring& path, REGSAM view, const wchar_t* name,
                              const std::wstring& text) {
  WriteRegistryValue(root, path, view, name, REG_SZ, text.c_str(),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// Fake application user model ID functions; the IDs come from these globals
// while a FakeAppUserModelIds guard lives.
struct FakeAppUserModelIdState {
  std::optional<std::wstring> Packaged{};  // nullopt: the call fails (not packaged)
  std::optional<std::wstring> Explicit{};  // nullopt: the call fails
  int ExplicitCalls = 0;
};

inline FakeAppUserModelIdState& FakeIds() {
  static FakeAppUserModelIdState state;
  return state;
}

inline LONG WINAPI FakeGetCurrentApplicationUserModelId(UINT32* length, PWSTR id) {
  const std::optional<std::wstring>& packaged = FakeIds().Packaged;
  if (!packaged) return 15700;  // APPMODEL_ERROR_NO_PACKAGE
  const UINT32 needed = static_cast<UINT32>(packaged->size() + 1);
  if (*length < needed) {
    *length = needed;
    return ERROR_INSUFFICIENT_BUFFER;
  }
  std::copy(packaged->c_str(), packaged->c_str() + needed, id);
  *length = needed;
  return ERROR_SUCCESS;
}

inline HRESULT WINAPI FakeGetCurrentProcessExplicitAppUserModelId(PWSTR* id) {
  ++FakeIds().ExplicitCalls;
  *id = nullptr;
  const std::optional<std::wstring>& text = FakeIds().Explicit;
  if (!text) return E_FAIL;
  const std::size_t bytes = (text->size() + 1) * sizeof(wchar_t);
  *id = static_cast<PWSTR>(CoTaskMemAlloc(bytes));
  std::copy(text->c_str(), text->c_str() + text->size() + 1, *id);
  return S_OK;
}

}  // namespace quarvelin::testing
