// RegistryKey: the one owner of an open registry key handle.
//
// Contract:
// - Move-only; the handle is closed exactly once, when the owner is destroyed,
//   reset or assigned over.
// - Every operation returns the system error code (ERROR_SUCCESS on success)
//   and must be examined.
// - A read leaves its out-parameter untouched on failure.
// - Reads never trust the stored data: whatever its type, size or termination,
//   no read looks beyond the bytes the registry returned, and texts are cut
//   at their first terminator.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "base/unique_any.h"

namespace quarvelin {


// The fixed buffer the loader reads registry texts into: 259 characters and a
// terminator.
inline constexpr DWORD RegistryTextBufferBytes = 520;

class RegistryKey {
 public:
  RegistryKey() = default;

  [[nodiscard]] LONG Open(HKEY root, const wchar_t* subKey, REGSAM access);
  // Creates the key (and its parents) when missing; for tests and benchmarks.
  [[nodiscard]] LONG Create(HKEY root, const wchar_t* subKey, REGSAM access);
  void Close();

  bool Valid() const { return key_.Valid(); }
  HKEY Get() const { return key_.Get(); }

  // A REG_SZ value through RegGetValueW with the 520-byte buffer. Values of
  // another type, and texts that do not fit with their terminator, fail.
  // |name| null or empty means the key's default value.
  [[nodiscard]] LONG ReadPolicyText(const wchar_t* name, std::wstring& text) const;
  // A REG_DWORD value through RegGetValueW.
  [[nodiscard]] LONG ReadDword(const wchar_t* name, DWORD& value) const;
  // Any value through RegQueryValueExW with the 520-byte buffer, taken as
  // UTF-16 whatever its type; |byteCount| is what the registry returned.
  // The text ends at the first terminator or at the end of the data; an odd
  // last byte is not part of any character.
  [[nodiscard]] LONG QueryRawText(const wchar_t* name, std::wstring& text, DWORD& byteCount) const;

  // Writes raw data of any type and size; for tests and benchmarks.
  [[nodiscard]] LONG WriteValue(const wchar_t* name, DWORD type, const void* data, DWORD byteCount) const;
  [[nodiscard]] LONG WriteText(const wchar_t* name, const std::wstring& text) const;
  [[nodiscard]] LONG WriteDword(const wchar_t* name, DWORD value) const;

 private:
  UniqueAny<NullHandleTraits<HKEY, &RegCloseKey>> key_;
};

// Deletes a key with all its sub-keys and values in the given registry view
// (0, KEY_WOW64_32KEY or KEY_WOW64_64KEY); a missing key counts as deleted.
[[nodiscard]] LONG DeleteRegistryTree(HKEY root, const wchar_t* subKey, REGSAM view);

// The UTF-16 text in the first |byteCount| bytes of |data|, cut at the first
// terminator. Pure; the rule every registry text read follows.
std::wstring TextFromRegistryBytes(const BYTE* data, DWORD byteCount);

}  // namespace quarvelin
