/*
 * Converts between UTF-8 and UTF-16 with the platform's code-page calls. Each direction makes two
 * calls: the first passes no buffer and returns the needed length, and the second fills a string
 * of exactly that length.
 */
#include "base/utf_conversion.h"

#include <windows.h>

#include <climits>
#include <stdexcept>

namespace quarvelin {

std::wstring Utf8ToWide(std::string_view utf8) {
  if (utf8.empty()) return {};
  // The platform calls take int counts, so longer input is rejected here rather than truncated by
  // the cast below.
  if (utf8.size() > static_cast<size_t>(INT_MAX)) throw std::length_error("Utf8ToWide: input of 2 GiB or more");
  const int byteCount = static_cast<int>(utf8.size());
  const int unitCount = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), byteCount, nullptr, 0);
  // A length of zero or less means the first call failed, so the result is empty.
  if (unitCount <= 0) return {};
  std::wstring wide(static_cast<size_t>(unitCount), L'\0');
  const int written = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), byteCount, wide.data(), unitCount);
  // The string is cut to what was actually written, so a failed second call returns empty rather
  // than a run of NULs.
  wide.resize(written > 0 ? static_cast<size_t>(written) : 0);
  return wide;
}

std::string WideToUtf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  if (wide.size() > static_cast<size_t>(INT_MAX)) throw std::length_error("WideToUtf8: input of 2^31 units or more");
  const int unitCount = static_cast<int>(wide.size());
  const int byteCount = WideCharToMultiByte(CP_UTF8, 0, wide.data(), unitCount, nullptr, 0, nullptr, nullptr);
  if (byteCount <= 0) return {};
  std::string utf8(static_cast<size_t>(byteCount), '\0');
  const int written = WideCharToMultiByte(CP_UTF8, 0, wide.data(), unitCount, utf8.data(), byteCount, nullptr, nullptr);
  // Same trimming as in Utf8ToWide: a failed fill returns an empty string.
  utf8.resize(written > 0 ? static_cast<size_t>(written) : 0);
  return utf8;
}

}  // namespace quarvelin
