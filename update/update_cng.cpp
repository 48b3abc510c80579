/*
 * Provides SHA-256 hashing and uniform random numbers through bcrypt functions looked up at run
 * time. UpdateCng loads the library and looks up all ten functions once, on first use, and hands
 * out the table only when every lookup succeeded; every other function here asks it first and
 * fails without it. Sha256Hasher owns one algorithm handle and one hash object: Add may be called
 * any number of times, then Finish once, after which the hash is gone and further calls fail.
 * Sha256Of and Sha256OfFile feed the hasher from memory or from a file read in 64 KiB pieces.
 */
#include "update/update_cng.h"

#include <vector>

#include "base/function_override.h"
#include "base/unique_any.h"

namespace quarvelin {

namespace {

// Complete is true only when every one of the ten lookups found its function.
struct LoadedCng {
  UpdateCngFunctions Functions{};
  bool Complete = false;
};

LoadedCng LoadSystemCng() noexcept {
  // From the system folder only, never a bcrypt.dll planted beside the
  // program; kept for the rest of the process, as an import would be.
  const HMODULE module = LoadLibraryExW(L"bcrypt.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  LoadedCng loaded;
  UpdateCngFunctions& f = loaded.Functions;
  f.OpenAlgorithmProvider = LookUpFunction<decltype(f.OpenAlgorithmProvider)>(module, "BCryptOpenAlgorithmProvider");
  f.CloseAlgorithmProvider =
      LookUpFunction<decltype(f.CloseAlgorithmProvider)>(module, "BCryptCloseAlgorithmProvider");
  f.ImportKeyPair = LookUpFunction<decltype(f.ImportKeyPair)>(module, "BCryptImportKeyPair");
  f.DestroyKey = LookUpFunction<decltype(f.DestroyKey)>(module, "BCryptDestroyKey");
  f.VerifySignature = LookUpFunction<decltype(f.VerifySignature)>(module, "BCryptVerifySignature");
  f.CreateHash = LookUpFunction<decltype(f.CreateHash)>(module, "BCryptCreateHash");
  f.HashData = LookUpFunction<decltype(f.HashData)>(module, "BCryptHashData");
  f.FinishHash = LookUpFunction<decltype(f.FinishHash)>(module, "BCryptFinishHash");
  f.DestroyHash = LookUpFunction<decltype(f.DestroyHash)>(module, "BCryptDestroyHash");
  f.GenRandom = LookUpFunction<decltype(f.GenRandom)>(module, "BCryptGenRandom");
  loaded.Complete = f.OpenAlgorithmProvider && f.CloseAlgorithmProvider && f.ImportKeyPair && f.DestroyKey &&
                    f.VerifySignature && f.CreateHash && f.HashData && f.FinishHash && f.DestroyHash && f.GenRandom;
  return loaded;
}

constexpr std::size_t FileReadPiece = 64 * 1024;

}  // namespace

const UpdateCngFunctions* UpdateCng() noexcept {
  // A function-local static is initialized once even when several threads call at the same time,
  // so the lookups happen at most once per process, and a failed load is never retried.
  static const LoadedCng loaded = LoadSystemCng();
  return loaded.Complete ? &loaded.Functions : nullptr;
}

Sha256Hasher::Sha256Hasher() noexcept {
  const UpdateCngFunctions* cng = UpdateCng();
  if (cng == nullptr) return;
  if (!BCRYPT_SUCCESS(cng->OpenAlgorithmProvider(&algorithm_, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
    algorithm_ = nullptr;
    return;
  }
  // A failed CreateHash leaves hash_ null, so Add then returns false and Finish returns nothing.
  if (!BCRYPT_SUCCESS(cng->CreateHash(algorithm_, &hash_, nullptr, 0, nullptr, 0, 0))) hash_ = nullptr;
}

// Finish may already have destroyed the hash and set hash_ to null, so only the handles still held
// are released.
Sha256Hasher::~Sha256Hasher() {
  const UpdateCngFunctions* cng = UpdateCng();
  if (cng == nullptr) return;
  if (hash_ != nullptr) cng->DestroyHash(hash_);
  if (algorithm_ != nullptr) cng->CloseAlgorithmProvider(algorithm_, 0);
}

bool Sha256Hasher::Add(const void* bytes, std::size_t size) noexcept {
  if (hash_ == nullptr) return false;
  const auto* data = static_cast<const unsigned char*>(bytes);
  while (size > 0) {
    // HashData takes a ULONG length, so large inputs are fed in pieces of at most 2^30 bytes; for
    // example, 3 GiB takes three calls.
    const ULONG piece = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
    if (!BCRYPT_SUCCESS(UpdateCng()->HashData(hash_, const_cast<PUCHAR>(data), piece, 0))) return false;
    data += piece;
    size -= piece;
  }
  return true;
}

std::optional<Sha256Bytes> Sha256Hasher::Finish() noexcept {
  if (hash_ == nullptr) return std::nullopt;
  Sha256Bytes digest{};
  const bool done = BCRYPT_SUCCESS(UpdateCng()->FinishHash(hash_, digest.data(), static_cast<ULONG>(digest.size()), 0));
  // The hash object is destroyed whether or not finishing succeeded, so a hasher can finish only
  // once.
  UpdateCng()->DestroyHash(hash_);
  hash_ = nullptr;
  if (!done) return std::nullopt;
  return digest;
}

std::optional<Sha256Bytes> Sha256Of(std::string_view bytes) noexcept {
  Sha256Hasher hasher;
  if (!hasher.Add(bytes.data(), bytes.size())) return std::nullopt;
  return hasher.Finish();
}

std::optional<Sha256Bytes> Sha256OfFile(const std::wstring& path) noexcept {
  const UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) return std::nullopt;
  Sha256Hasher hasher;
  std::vector<unsigned char> piece;
  try {
    piece.resize(FileReadPiece);
  } catch (...) {
    return std::nullopt;
  }
  while (true) {
    DWORD read = 0;
    // The loop ends when ReadFile reports zero bytes read, which marks the end of the file. A
    // failed read returns nothing, and the hasher's destructor releases its handles.
    if (!ReadFile(file.Get(), piece.data(), static_cast<DWORD>(piece.size()), &read, nullptr)) return std::nullopt;
    if (read == 0) break;
    if (!hasher.Add(piece.data(), read)) return std::nullopt;
  }
  return hasher.Finish();
}

// Produces lowercase hex, high nibble first, two characters per byte: 0xA7 becomes "a7".
std::string Sha256Hex(const Sha256Bytes& digest) {
  constexpr char Digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (const unsigned char byte : digest) {
    text += Digits[byte >> 4];
    text += Digits[byte & 15];
  }
  return text;
}

std::optional<unsigned> DrawRandomBelow(unsigned bound) noexcept {
  const UpdateCngFunctions* cng = UpdateCng();
  if (cng == nullptr || bound == 0) return std::nullopt;
  // Draws past the largest multiple of bound are drawn again, so that every
  // value below bound is equally likely.
  const std::uint32_t limit = 0xFFFFFFFFu - (0xFFFFFFFFu % bound);
  // Since limit is always above half the 32-bit range, each draw is rejected with a probability
  // below one half. After 64 rejections in a row, or on any failed draw, nothing is returned.
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::uint32_t value = 0;
    if (!BCRYPT_SUCCESS(cng->GenRandom(nullptr, reinterpret_cast<PUCHAR>(&value), sizeof(value),
                                       BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
      return std::nullopt;
    }
    if (value < limit) return static_cast<unsigned>(value % bound);
  }
  return std::nullopt;
}

}  // namespace quarvelin
