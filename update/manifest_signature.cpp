/*
 * Decodes the base64 signature text, then checks a raw P-256 ECDSA signature over the SHA-256 of
 * the manifest, using CNG functions reached through UpdateCng(). The checks run in a fixed order
 * (base64, length, keys, CNG), so the verdict names the first one that fails. After that, each
 * carried key is imported in turn, and the first one that verifies is reported by its index. CNG
 * handles are released by UniqueAny wrappers whose traits call back into the same function table.
 */
#include "update/manifest_signature.h"

#include <cstring>

#include "base/unique_any.h"
#include "update/update_cng.h"

namespace quarvelin {

namespace {

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Traits for UniqueAny: a null handle means none, and closing goes through the loaded CNG function
// table.
struct KeyTraits {
  using Handle = BCRYPT_KEY_HANDLE;
  static Handle Invalid() noexcept { return nullptr; }
  static void Close(Handle handle) noexcept { UpdateCng()->DestroyKey(handle); }
};
struct AlgorithmTraits {
  using Handle = BCRYPT_ALG_HANDLE;
  static Handle Invalid() noexcept { return nullptr; }
  static void Close(Handle handle) noexcept { UpdateCng()->CloseAlgorithmProvider(handle, 0); }
};

// Whether the signature verifies under the key; false for a key CNG does not
// take (not a point on the curve).
bool VerifiesUnder(BCRYPT_ALG_HANDLE algorithm, const UpdatePublicKey& key, const Sha256Bytes& digest,
                   const std::vector<unsigned char>& signature) {
  const UpdateCngFunctions* cng = UpdateCng();
  // The public blob is the BCRYPT_ECCKEY_BLOB header followed by X and Y; cbKey is the 32-byte
  // length of each coordinate.
  unsigned char blob[sizeof(BCRYPT_ECCKEY_BLOB) + 64];
  BCRYPT_ECCKEY_BLOB header{};
  header.dwMagic = BCRYPT_ECDSA_PUBLIC_P256_MAGIC;
  header.cbKey = 32;
  std::memcpy(blob, &header, sizeof(header));
  std::memcpy(blob + sizeof(header), key.data(), key.size());
  BCRYPT_KEY_HANDLE handle = nullptr;
  // A key CNG refuses only makes this key fail to verify; the caller's loop moves on to the next
  // key.
  if (!BCRYPT_SUCCESS(cng->ImportKeyPair(algorithm, nullptr, BCRYPT_ECCPUBLIC_BLOB, &handle, blob, sizeof(blob), 0))) {
    return false;
  }
  const UniqueAny<KeyTraits> imported(handle);
  return BCRYPT_SUCCESS(cng->VerifySignature(imported.Get(), nullptr, const_cast<PUCHAR>(digest.data()),
                                             static_cast<ULONG>(digest.size()),
                                             const_cast<PUCHAR>(signature.data()),
                                             static_cast<ULONG>(signature.size()), 0));
}

}  // namespace

std::optional<std::vector<unsigned char>> DecodeBase64(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  // After trimming, the length must be a multiple of 4: "QQ==" decodes to one byte, while "QQ=" is
  // refused.
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (text.back() == '=') ++padding;
  if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
  std::vector<unsigned char> bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t at = 0; at < text.size(); at += 4) {
    const bool last = at + 4 == text.size();
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const char c = text[at + i];
      int value = Base64Value(c);
      // Only the last one or two places of the final group may be '='; an '=' anywhere else gets
      // -1 from Base64Value and is refused.
      if (c == '=' && last && i >= 4 - padding) value = 0;
      if (value < 0) return std::nullopt;
      group = (group << 6) | static_cast<std::uint32_t>(value);
    }
    bytes.push_back(static_cast<unsigned char>(group >> 16));
    if (!last || padding < 2) bytes.push_back(static_cast<unsigned char>(group >> 8));
    if (!last || padding < 1) bytes.push_back(static_cast<unsigned char>(group));
    // The bits padding leaves over must be zero: one text per byte string.
    if (last && ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0))) {
      return std::nullopt;
    }
  }
  return bytes;
}

SignatureCheck VerifyManifestSignature(std::string_view manifest, std::string_view signatureText,
                                       std::span<const UpdatePublicKey> keys) {
  SignatureCheck check;
  const std::optional<std::vector<unsigned char>> signature = DecodeBase64(signatureText);
  if (!signature) {
    check.Verdict = SignatureVerdict::NotBase64;
    check.Problem = "the signature file is not base64 text";
    return check;
  }
  if (signature->size() != ManifestSignatureBytes) {
    check.Verdict = SignatureVerdict::WrongLength;
    check.Problem = "the signature is " + std::to_string(signature->size()) + " bytes long, not " +
                    std::to_string(ManifestSignatureBytes);
    return check;
  }
  if (keys.empty()) {
    check.Verdict = SignatureVerdict::NoKeys;
    check.Problem = "this program carries no update key";
    return check;
  }
  const UpdateCngFunctions* cng = UpdateCng();
  // The digest covers the manifest's exact bytes; a hashing failure is reported as CNG being
  // unavailable.
  const std::optional<Sha256Bytes> digest = Sha256Of(manifest);
  BCRYPT_ALG_HANDLE handle = nullptr;
  if (cng == nullptr || !digest ||
      !BCRYPT_SUCCESS(cng->OpenAlgorithmProvider(&handle, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0))) {
    check.Verdict = SignatureVerdict::CngUnavailable;
    check.Problem = "the system's ECDSA P-256 verification (CNG) is not available";
    return check;
  }
  const UniqueAny<AlgorithmTraits> algorithm(handle);
  // Keys are tried in the order carried, so KeyIndex is the lowest index whose key verifies.
  for (std::size_t index = 0; index < keys.size(); ++index) {
    if (VerifiesUnder(algorithm.Get(), keys[index], *digest, *signature)) {
      check.Verdict = SignatureVerdict::Verified;
      check.KeyIndex = index;
      return check;
    }
  }
  check.Verdict = SignatureVerdict::NoKeyVerifies;
  check.Problem = "the signature does not verify under any carried key";
  return check;
}

}  // namespace quarvelin
