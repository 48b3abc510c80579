// Prints, as UTF-8 lines, the directory the program believes it runs from and
// the length of the data URI of app_icon.png found there (0 when absent).
#include <windows.h>

#include <cstdio>
#include <string>

#include "base/utf_conversion.h"
#include "config/app_constants.h"
#include "pages/executable_directory.h"
#include "pages/image_data_uri.h"

int wmain() {
  const std::wstring directory = quarvelin::ExecutableDirectory();
  const std::wstring uri = quarvelin::ImageFileToDataUri(quarvelin::AppIconFileName);
  std::printf("directory=%s\nicon_uri_length=%zu\n", quarvelin::WideToUtf8(directory).c_str(), uri.size());
  return directory.empty() ? 1 : 0;
}
