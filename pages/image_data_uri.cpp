#include "pages/image_data_uri.h"

#include "base/utf_conversion.h"
#include "pages/base64.h"
#include "pages/read_file_start.h"

namespace quarvelin {

namespace {

constexpr std::wstring_view DataUriPrefix = L"data:image/png;base64,";

// Reads every byte the file yields, but never more than maxBytes + 1: one
// byte past the limit is enough to know the file does not fit, and a huge
// file then costs no more memory than one that fits. A read that fails
// part-way keeps what it got; a file that cannot be opened yields nothing.
std::string ReadWholeFile(const std::wstring& path, size_t maxBytes) { return ReadFileStart(path, maxBytes + 1); }

std::wstring DataUriOf(const std::string& content) {
  std::wstring uri(DataUriPrefix);
  uri += Utf8ToWide(Base64Encode(content));
  return uri;
}

}  // namespace

size_t MaxImageBytesWithin(size_t maxUnits) {
  if (maxUnits < DataUriPrefix.size() + 4) return 0;
  return (maxUnits - DataUriPrefix.size()) / 4 * 3;
}

BoundedDataUri ImageFileToDataUriWithin(std::wstring_view directory, std::wstring_view fileName, size_t maxUnits) {
  std::wstring path(directory);
  path += L'\\';
  path += fileName;
  const size_t maxBytes = MaxImageBytesWithin(maxUnits);
  const std::string content = ReadWholeFile(path, maxBytes);
  if (content.empty()) return {};
  if (content.size() > maxBytes) return BoundedDataUri{{}, true};
  return BoundedDataUri{DataUriOf(content), false};
}

}  // namespace quarvelin
