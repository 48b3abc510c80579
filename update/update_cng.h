// The CNG functions the updater calls (signature checks, SHA-256, random
// numbers), reached through a table loaded from the system folder on first
// use: bcrypt.dll stays out of the programs' imports.
#pragma once

#include <windows.h>
#include <bcrypt.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quarvelin {

struct UpdateCngFunctions {
  decltype(&::BCryptOpenAlgorithmProvider) OpenAlgorithmProvider;
  decltype(&::BCryptCloseAlgorithmProvider) CloseAlgorithmProvider;
  decltype(&::BCryptImportKeyPair) ImportKeyPair;
  decltype(&::BCryptDestroyKey) DestroyKey;
  decltype(&::BCryptVerifySignature) VerifySignature;
  decltype(&::BCryptCreateHash) CreateHash;
  decltype(&::BCryptHashData) HashData;
  decltype(&::BCryptFinishHash) FinishHash;
  decltype(&::BCryptDestroyHash) DestroyHash;
  decltype(&::BCryptGenRandom) GenRandom;
};

// Loaded on the first call (thread-safe), kept for the process's life; null
// when bcrypt.dll or one of the functions is missing.
const UpdateCngFunctions* UpdateCng() noexcept;

using Sha256Bytes = std::array<unsigned char, 32>;

// SHA-256 fed in pieces, for a download that arrives in pieces.
class Sha256Hasher {
 public:
  Sha256Hasher() noexcept;
  ~Sha256Hasher();
  Sha256Hasher(const Sha256Hasher&) = delete;
  Sha256Hasher& operator=(const Sha256Hasher&) = delete;

  bool Valid() const noexcept { return hash_ != nullptr; }
  bool Add(const void* bytes, std::size_t size) noexcept;
  // The digest of everything added; the hasher is spent afterwards.
  std::optional<Sha256Bytes> Finish() noexcept;

 private:
  BCRYPT_ALG_HANDLE algorithm_ = nullptr;
  BCRYPT_HASH_HANDLE hash_ = nullptr;
};

std::optional<Sha256Bytes> Sha256Of(std::string_view bytes) noexcept;
// The file's SHA-256, read in pieces; nothing when it cannot be read.
std::optional<Sha256Bytes> Sha256OfFile(const std::wstring& path) noexcept;
std::string Sha256Hex(const Sha256Bytes& digest);

// A uniformly drawn number below `bound` (bound > 0) from the system's
// generator; nothing when CNG is missing.
std::optional<unsigned> DrawRandomBelow(unsigned bound) noexcept;

}  // namespace quarvelin
