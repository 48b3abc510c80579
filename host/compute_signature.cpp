#include "host/compute_signature.h"

#include <windows.h>
#include <bcrypt.h>

#include <charconv>
#include <limits>
#include <stdexcept>
#include <utility>

#include "base/unique_any.h"
#include "host/cng_functions.h"
#include "host/signing_secret.h"

namespace quarvelin {

namespace {

// CNG reports failure as a negative NTSTATUS.
bool CngFailed(NTSTATUS status) { return status < 0; }

// The two CNG handles. The signer declares the algorithm first and the hash
// second, so that on every path the hash is destroyed before its provider.
// A handle exists only once Cng() gave the functions, so the release functions
// are there too.
void CloseCngAlgorithm(BCRYPT_ALG_HANDLE algorithm) noexcept { Cng()->CloseAlgorithmProvider(algorithm, 0); }
void DestroyCngHash(BCRYPT_HASH_HANDLE hash) noexcept { Cng()->DestroyHash(hash); }
using UniqueCngAlgorithm = UniqueAny<NullHandleTraits<BCRYPT_ALG_HANDLE, &CloseCngAlgorithm>>;
using UniqueCngHash = UniqueAny<NullHandleTraits<BCRYPT_HASH_HANDLE, &DestroyCngHash>>;

}  // namespace

std::string FormatTimestamp(std::int64_t timestamp) {
  char digits[24];  // 19 digits and a sign at most
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, timestamp);
  (void)error;  // cannot fail: the buffer holds every 64-bit value
  return std::string(digits, end);
}

std::wstring FormatTimestampWide(std::int64_t timestamp) {
  const std::string narrow = FormatTimestamp(timestamp);
  return std::wstring(narrow.begin(), narrow.end());  // ASCII digits and '-' only
}

std::string BuildSignedMessage(std::string_view clientTag, std::int64_t timestamp) {
  std::string message(clientTag);
  message += ':';
  message += FormatTimestamp(timestamp);
  return message;
}

std::string ToHexLower(std::span<const unsigned char> bytes) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const unsigned char byte : bytes) {
    text += Digits[byte >> 4];
    text += Digits[byte & 0x0F];
  }
  return text;
}

Sha256Digest HmacWithSigningSecret(std::string_view message) {
  if (message.size() > std::numeric_limits<ULONG>::max()) throw std::length_error("signed message too long");
  const CngFunctions* cng = Cng();
  if (cng == nullptr) throw std::runtime_error("bcrypt.dll could not be loaded");
  RestoredSigningSecret key;
  UniqueCngAlgorithm algorithm;
  UniqueCngHash hash;

  // A handle is owned only once its call succeeded.
  BCRYPT_ALG_HANDLE algorithmHandle = nullptr;
  if (CngFailed(cng->OpenAlgorithmProvider(&algorithmHandle, BCRYPT_SHA256_ALGORITHM, nullptr,
                                           BCRYPT_ALG_HANDLE_HMAC_FLAG))) {
    throw std::runtime_error("BCryptOpenAlgorithmProvider failed");
  }
  algorithm.Reset(algorithmHandle);

  // No hash-object buffer: the provider allocates the hash object itself.
  BCRYPT_HASH_HANDLE hashHandle = nullptr;
  if (CngFailed(cng->CreateHash(algorithm.Get(), &hashHandle, nullptr, 0, key.Data(),
                                static_cast<ULONG>(key.Size()), 0))) {
    throw std::runtime_error("BCryptCreateHash failed");
  }
  hash.Reset(hashHandle);

  // CNG's input pointer is non-const but the bytes are only read.
  auto* messageBytes = reinterpret_cast<PUCHAR>(const_cast<char*>(message.data()));
  if (CngFailed(cng->HashData(hash.Get(), messageBytes, static_cast<ULONG>(message.size()), 0))) {
    throw std::runtime_error("BCryptHashData failed");
  }

  Sha256Digest digest{};
  if (CngFailed(cng->FinishHash(hash.Get(), digest.data(), static_cast<ULONG>(digest.size()), 0))) {
    throw std::runtime_error("BCryptFinishHash failed");
  }
  return digest;
}

std::string ComputeSignature(std::string_view clientTag, std::int64_t timestamp) {
  const Sha256Digest digest = HmacWithSigningSecret(BuildSignedMessage(clientTag, timestamp));
  return ToHexLower(digest);
}

}  // namespace quarvelin
