#include "pages/image_data_uri.h"

#include <filesystem>
#include <fstream>

#include "pages/base64.h"
#include "pages/executable_directory.h"
#include "pages/utf8_to_wide.h"

namespace quarvelin {

namespace {

constexpr std::wstring_view DataUriPrefix = L"data:image/png;base64,";

// Reads every byte the file yields. A read that fails part-way keeps what it
// got; a file that cannot be opened yields nothing.
std::string ReadWholeFile(const std::filesystem::path& path) {
  std::string content;
  // A wide path, so directories with non-ASCII names open correctly.
  std::ifstream file(path, std::ios::binary);
  if (!file) return content;
  char chunk[64 * 1024];
  while (file) {
    file.read(chunk, sizeof chunk);
    content.append(chunk, static_cast<size_t>(file.gcount()));
  }
  return content;
}

}  // namespace

std::wstring ImageFileToDataUriIn(std::wstring_view directory, std::wstring_view fileName) {
  std::wstring path(directory);
  path += L'\\';
  path += fileName;
  const std::string content = ReadWholeFile(std::filesystem::path(path));
  if (content.empty()) return {};
  std::wstring uri(DataUriPrefix);
  uri += Utf8ToWide(Base64Encode(content));
  return uri;
}

std::wstring ImageFileToDataUri(std::wstring_view fileName) {
  const std::wstring directory = ExecutableDirectory();
  // Without the executable's directory there is no right place to look.
  if (directory.empty()) return {};
  return ImageFileToDataUriIn(directory, fileName);
}

}  // namespace quarvelin
