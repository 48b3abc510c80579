// What a stand-in client library records about each call of its factory, and
// the exports a test reaches through GetProcAddress on the loaded library.
#pragma once

#include <windows.h>

#include <cstdint>

namespace quarvelin::fake_client {

struct FactoryCall {
  std::int32_t First = 0;
  std::int32_t RuntimeKind = -1;
  bool UserDataFolderGiven = false;  // false: the factory got a null pointer
  wchar_t UserDataFolder[260] = {};
  const void* EnvironmentOptions = nullptr;
  const void* Handler = nullptr;
  // The handler answered QueryInterface for the environment-completed handler.
  bool HandlerIsCompletedHandler = false;
};

// The error code that the completion of the n-th factory call (counted from 1
// since the last reset) reports in the variants whose completions fail.
constexpr HRESULT FailedCompletionCode(std::int32_t callNumber) {
  return static_cast<HRESULT>(0x8004A000u + static_cast<std::uint32_t>(callNumber));
}

// The failure that the factory of the failing-factory variant returns.
inline constexpr HRESULT FailingFactoryResult = static_cast<HRESULT>(0x8004A100u);

// Exports of every variant with a factory (looked up by these names).
using CallCountFunction = std::int32_t(WINAPI*)();
using CallAtFunction = BOOL(WINAPI*)(std::int32_t index, FactoryCall* call);
using ResetFunction = void(WINAPI*)();
inline constexpr char CallCountExport[] = "FakeClientCallCount";
inline constexpr char CallAtExport[] = "FakeClientCallAt";
inline constexpr char ResetExport[] = "FakeClientReset";
// Variants with a factory and "DllCanUnloadNow": how often the loader called
// "DllCanUnloadNow" (it should only look it up).
using UnloadQueryCountFunction = std::int32_t(WINAPI*)();
inline constexpr char UnloadQueryCountExport[] = "FakeClientUnloadQueryCount";

}  // namespace quarvelin::fake_client
