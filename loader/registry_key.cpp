/*
 * Owns one registry key handle and reads values from it without trusting their stored size or
 * termination. Open and Create swap in a new handle only on success. Every text read goes through
 * a 520-byte stack buffer and TextFromRegistryBytes, while the write helpers and
 * DeleteRegistryTree serve setup and cleanup.
 */
#include "loader/registry_key.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace quarvelin {

LONG RegistryKey::Open(HKEY root, const wchar_t* subKey, REGSAM access) {
  HKEY opened = nullptr;
  const LONG result = RegOpenKeyExW(root, subKey, 0, access, &opened);
  if (result != ERROR_SUCCESS) return result;
  // A failed Open returns before this point, so a key already held stays open and usable.
  key_.Reset(opened);
  return ERROR_SUCCESS;
}

LONG RegistryKey::Create(HKEY root, const wchar_t* subKey, REGSAM access) {
  HKEY created = nullptr;
  const LONG result =
      RegCreateKeyExW(root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &created, nullptr);
  if (result != ERROR_SUCCESS) return result;
  key_.Reset(created);
  return ERROR_SUCCESS;
}

void RegistryKey::Close() { key_.Reset(); }

std::wstring TextFromRegistryBytes(const BYTE* data, DWORD byteCount) {
  // An odd byte count drops its last byte: 7 bytes give 3 characters.
  std::wstring text(byteCount / sizeof(wchar_t), L'\0');
  if (!text.empty()) std::memcpy(text.data(), data, text.size() * sizeof(wchar_t));
  const std::size_t end = text.find(L'\0');
  // Text after an embedded terminator is dropped, so "ab\0cd" reads as "ab".
  if (end != std::wstring::npos) text.resize(end);
  return text;
}

LONG RegistryKey::ReadPolicyText(const wchar_t* name, std::wstring& text) const {
  if (!key_) return ERROR_INVALID_HANDLE;
  // Some registry implementations leave a text that fills the buffer exactly
  // without its terminator; the bytes are therefore never read past what the
  // call reports, and a full buffer without a terminator counts as too long.
  std::array<BYTE, RegistryTextBufferBytes> buffer{};
  DWORD byteCount = RegistryTextBufferBytes;
  const LONG result = RegGetValueW(key_.Get(), nullptr, name, RRF_RT_REG_SZ, nullptr, buffer.data(), &byteCount);
  if (result != ERROR_SUCCESS) return result;
  // The clamp keeps TextFromRegistryBytes inside the buffer, whatever count the call reports.
  byteCount = std::min(byteCount, RegistryTextBufferBytes);
  std::wstring read = TextFromRegistryBytes(buffer.data(), byteCount);
  // 259 characters plus a terminator read back as 259 characters (518 bytes) and pass. 260
  // characters filling all 520 bytes without a terminator reach the limit and fail.
  if (read.size() * sizeof(wchar_t) >= RegistryTextBufferBytes) return ERROR_MORE_DATA;
  text = std::move(read);
  return ERROR_SUCCESS;
}

LONG RegistryKey::ReadDword(const wchar_t* name, DWORD& value) const {
  if (!key_) return ERROR_INVALID_HANDLE;
  DWORD read = 0;
  DWORD byteCount = sizeof(read);
  const LONG result = RegGetValueW(key_.Get(), nullptr, name, RRF_RT_REG_DWORD, nullptr, &read, &byteCount);
  if (result != ERROR_SUCCESS) return result;
  // Anything but exactly four bytes is refused.
  if (byteCount != sizeof(read)) return ERROR_INVALID_DATA;
  value = read;
  return ERROR_SUCCESS;
}

LONG RegistryKey::QueryRawText(const wchar_t* name, std::wstring& text, DWORD& byteCount) const {
  if (!key_) return ERROR_INVALID_HANDLE;
  std::array<BYTE, RegistryTextBufferBytes> buffer{};
  DWORD count = RegistryTextBufferBytes;
  const LONG result = RegQueryValueExW(key_.Get(), name, nullptr, nullptr, buffer.data(), &count);
  if (result != ERROR_SUCCESS) return result;
  // This works like the clamp in ReadPolicyText: the text is never built from bytes past the
  // buffer.
  if (count > RegistryTextBufferBytes) return ERROR_MORE_DATA;
  text = TextFromRegistryBytes(buffer.data(), count);
  // The raw count includes any terminator, which lets callers tell a stored empty text (2 bytes)
  // from a longer one.
  byteCount = count;
  return ERROR_SUCCESS;
}

LONG RegistryKey::WriteValue(const wchar_t* name, DWORD type, const void* data, DWORD byteCount) const {
  if (!key_) return ERROR_INVALID_HANDLE;
  return RegSetValueExW(key_.Get(), name, 0, type, static_cast<const BYTE*>(data), byteCount);
}

LONG RegistryKey::WriteText(const wchar_t* name, const std::wstring& text) const {
  // The size counts the terminator: "abc" is written as 8 bytes.
  return WriteValue(name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

LONG RegistryKey::WriteDword(const wchar_t* name, DWORD value) const {
  return WriteValue(name, REG_DWORD, &value, sizeof(value));
}

LONG DeleteRegistryTree(HKEY root, const wchar_t* subKey, REGSAM view) {
  RegistryKey key;
  LONG result = key.Open(root, subKey, KEY_ALL_ACCESS | view);
  if (result == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (result != ERROR_SUCCESS) return result;
  result = RegDeleteTreeW(key.Get(), nullptr);
  // RegDeleteTreeW with no sub-key empties the key but leaves it in place. The handle is closed
  // before the key itself is deleted by name in the same view.
  key.Close();
  if (result != ERROR_SUCCESS) return result;
  result = RegDeleteKeyExW(root, subKey, view, 0);
  return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : result;
}

}  // namespace quarvelin
