// Runtime installations laid out on disk for the discovery tests: a folder
// per installation holding a dummy client library, all below one temporary
// folder that goes away with the guard.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "loader/runtime_discovery.h"

namespace quarvelin::testing {

inline void CreateDummyClientDll(const std::wstring& installationFolder) {
  const std::filesystem::path dll = std::filesystem::path(installationFolder) / ClientDllRelativePath;
  std::filesystem::create_directories(dll.parent_path());
  std::ofstream(dll, std::ios::binary) << "not a real library";
}

class ScopedTempFolder {
 public:
  ScopedTempFolder() {
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    EXPECT_GT(length, 0u);
    path_ = std::wstring(temp, length) + L"quarvelin_discovery_" + std::to_wstring(GetCurrentProcessId());
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScopedTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScopedTempFolder(const ScopedTempFolder&) = delete;
  ScopedTempFolder& operator=(const ScopedTempFolder&) = delete;

  // Backslash-separated, as the registry and the loader write paths.
  const std::wstring& Path() const { return path_; }

 private:
  std::wstring path_;
};

inline std::wstring ClientPathIn(const std::wstring& folder) { return folder + L"\\" + ClientDllRelativePath; }

// Holds an installation's client library open without sharing, so that the
// loader cannot open it, until the holder goes.
class LockedClientDll {
 public:
  explicit LockedClientDll(const std::wstring& installationFolder)
      : handle_(CreateFileW(ClientPathIn(installationFolder).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~LockedClientDll() { Release(); }
  LockedClientDll(const LockedClientDll&) = delete;
  LockedClientDll& operator=(const LockedClientDll&) = delete;

  bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }
  void Release() {
    if (Held()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

}  // namespace quarvelin::testing
