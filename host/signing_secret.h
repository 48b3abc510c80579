// SigningSecret: the 64-byte HMAC key of the request signature.
//
// The program carries the key only scrambled (every byte XOR 0x5A), in
// ScrambledSigningSecret, which the build generates from the configured secret
// file. The plain key exists only in a RestoredSigningSecret, which lives for
// one signing and wipes its bytes when it goes away.
#pragma once

#include <windows.h>

#include <cstddef>

namespace quarvelin {

inline constexpr std::size_t SigningSecretSize = 64;
inline constexpr unsigned char SigningSecretMask = 0x5A;

extern const unsigned char ScrambledSigningSecret[SigningSecretSize];

// A plain copy of the key in storage the caller owns (usually its stack frame).
// SecureZeroMemory is used for the wipe because an ordinary store to memory
// that is about to die may be removed by the compiler.
class RestoredSigningSecret {
 public:
  RestoredSigningSecret() noexcept {
    for (std::size_t i = 0; i < SigningSecretSize; ++i) bytes_[i] = ScrambledSigningSecret[i] ^ SigningSecretMask;
  }
  ~RestoredSigningSecret() { SecureZeroMemory(bytes_, sizeof bytes_); }
  RestoredSigningSecret(const RestoredSigningSecret&) = delete;
  RestoredSigningSecret& operator=(const RestoredSigningSecret&) = delete;

  // CNG takes the key through a non-const pointer but does not write to it.
  unsigned char* Data() noexcept { return bytes_; }
  static constexpr std::size_t Size() noexcept { return SigningSecretSize; }

 private:
  unsigned char bytes_[SigningSecretSize];
};

}  // namespace quarvelin
