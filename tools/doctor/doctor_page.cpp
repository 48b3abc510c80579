// quarvelin-doctor page loader|error: the finished page, exactly as the shell
// builds it (images read from beside the doctor), as UTF-8 on standard output;
// on standard error, any image left out and the page's size against the web
// view's NavigateToString limit.
#include <windows.h>

#include <climits>
#include <cstdio>
#include <new>
#include <string>

#include "base/utf_conversion.h"
#include "config/app_constants.h"
#include "pages/executable_directory.h"
#include "pages/page_builders.h"
#include "tools/doctor/doctor_commands.h"

namespace quarvelin::doctor {

namespace {

// "page: 45678 bytes of UTF-16 text, 2% of the web view's limit of 2097152"
std::string SizeLine(size_t units) {
  const unsigned long long bytes = static_cast<unsigned long long>(units) * sizeof(wchar_t);
  const unsigned long long percent = bytes * 100 / NavigateToStringMaxBytes;
  char line[160];
  std::snprintf(line, sizeof line, "page: %llu bytes of UTF-16 text, %llu%% of the web view's limit of %llu\n", bytes,
                percent, static_cast<unsigned long long>(NavigateToStringMaxBytes));
  return line;
}

}  // namespace

int RunPageCommand(std::span<const std::wstring_view> args) {
  if (args.size() != 1) return UsageError("'page' takes one argument: loader or error");
  BuiltPage (*build)(std::wstring_view) = nullptr;
  if (args[0] == L"loader") {
    build = &BuildLoaderPage;
  } else if (args[0] == L"error") {
    build = &BuildErrorPage;
  } else {
    return UsageError("unknown page (expected loader or error)");
  }
  try {
    const BuiltPage page = build(ExecutableDirectory());
    // Standard output carries the page alone; what is said about it goes to
    // standard error.
    for (const std::wstring& line : page.LeftOut) WriteErr(WideToUtf8(line) + "\n");
    WriteErr(SizeLine(page.Html.size()));
    WriteOut(WideToUtf8(page.Html));
    return 0;
  } catch (const std::bad_alloc&) {
    WriteErr("quarvelin-doctor: the page could not be built: out of memory\n");
    return 1;
  }
}

}  // namespace quarvelin::doctor
