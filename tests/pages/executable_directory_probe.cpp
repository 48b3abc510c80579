// Prints, as UTF-8 lines, the directory the program believes it runs from and
// how many UTF-16 units the icon found there adds to the error page, as the
// shell builds it (0 when the icon is not found).
#include <windows.h>

#include <cstdio>
#include <string>

#include "base/utf_conversion.h"
#include "pages/executable_directory.h"
#include "pages/page_builders.h"

int wmain() {
  const std::wstring directory = quarvelin::ExecutableDirectory();
  const size_t withIcon = quarvelin::BuildErrorPage(directory).Html.size();
  const size_t bare = quarvelin::BuildErrorPage(std::wstring_view()).Html.size();
  std::printf("directory=%s\nicon_uri_length=%zu\n", quarvelin::WideToUtf8(directory).c_str(), withIcon - bare);
  return directory.empty() ? 1 : 0;
}
