// The manifest's signature: update.json.sig holds the base64 text of a raw
// ECDSA P-256 signature (r then s, 32 bytes each) over the exact bytes of
// update.json, checked with CNG under each public key the build carries.
// bcrypt.dll is loaded from the system folder when first needed, never
// imported: a start of the shell does not pay for it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarvelin {

// A P-256 public key as X then Y, 32 big-endian bytes each.
using UpdatePublicKey = std::array<unsigned char, 64>;
inline constexpr std::size_t ManifestSignatureBytes = 64;

// Standard base64 with its padding; whitespace around the text is allowed,
// inside it is not. Nothing for anything else.
std::optional<std::vector<unsigned char>> DecodeBase64(std::string_view text);

enum class SignatureVerdict { Verified, NotBase64, WrongLength, NoKeyVerifies, NoKeys, CngUnavailable };
struct SignatureCheck {
  SignatureVerdict Verdict = SignatureVerdict::NoKeyVerifies;
  std::size_t KeyIndex = 0;  // which carried key verified it, from 0
  std::string Problem;       // a short English reason unless Verified
};
SignatureCheck VerifyManifestSignature(std::string_view manifest, std::string_view signatureText,
                                       std::span<const UpdatePublicKey> keys);

// The public keys this build carries (QUARVELIN_UPDATE_PUBLIC_KEY_FILE), in
// the order given; more than one while a studio moves to a new key.
std::span<const UpdatePublicKey> CarriedUpdateKeys() noexcept;

}  // namespace quarvelin
