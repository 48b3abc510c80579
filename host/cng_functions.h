// The CNG functions the signer calls, reached through a table: bcrypt.dll is
// loaded on the first signing instead of being imported, which every start of
// the shell paid for before its first request. A test program that brings
// its own BCrypt* functions (target property QUARVELIN_FAKE_CNG) gets a
// table of those instead, through the same call.
#pragma once

#include <windows.h>
#include <bcrypt.h>

namespace quarvelin {

struct CngFunctions {
  decltype(&::BCryptOpenAlgorithmProvider) OpenAlgorithmProvider;
  decltype(&::BCryptCloseAlgorithmProvider) CloseAlgorithmProvider;
  decltype(&::BCryptCreateHash) CreateHash;
  decltype(&::BCryptHashData) HashData;
  decltype(&::BCryptFinishHash) FinishHash;
  decltype(&::BCryptDestroyHash) DestroyHash;
};

// The functions, loaded on the first call (thread-safe) and kept for the
// process's life; nullptr when bcrypt.dll cannot be loaded from the system
// folder or lacks one of them.
const CngFunctions* Cng() noexcept;

}  // namespace quarvelin
