// Prints, as UTF-8 lines, the directory the program believes it runs from and
// the length of the data URI of app_icon.png found there (0 when absent).
#include <windows.h>

#include <cstdio>
#include <string>

#include "config/app_constants.h"
#include "pages/executable_directory.h"
#include "pages/image_data_uri.h"

namespace {

std::string ToUtf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int units = static_cast<int>(wide.size());
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

}  // namespace

int wmain() {
  const std::wstring directory = quarvelin::ExecutableDirectory();
  const std::wstring uri = quarvelin::ImageFileToDataUri(quarvelin::AppIconFileName);
  std::printf("directory=%s\nicon_uri_length=%zu\n", ToUtf8(directory).c_str(), uri.size());
  return directory.empty() ? 1 : 0;
}
