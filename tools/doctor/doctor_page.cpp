// quarvelin-doctor page loader|error: the finished page, exactly as the shell
// builds it (images read from beside the doctor), as UTF-8 on standard output;
// on standard error, any image left out and the page's size against the web
// view's NavigateToString limit.
#include <windows.h>

#include <climits>
#include <cstdio>
#include <new>
#include <string>

#include "config/app_constants.h"
#include "pages/executable_directory.h"
#include "pages/page_builders.h"
#include "tools/doctor/doctor_commands.h"

namespace quarvelin::doctor {

namespace {

std::string WideToUtf8(std::wstring_view wide) {
  std::string utf8;
  // Converted in slices so no single call's length exceeds an int.
  constexpr size_t SliceUnits = 1u << 24;
  size_t offset = 0;
  while (offset < wide.size()) {
    size_t count = wide.size() - offset < SliceUnits ? wide.size() - offset : SliceUnits;
    // Never split a surrogate pair between two slices.
    if (offset + count < wide.size() && IS_HIGH_SURROGATE(wide[offset + count - 1])) --count;
    const int units = static_cast<int>(count);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data() + offset, units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) break;
    const size_t start = utf8.size();
    utf8.resize(start + static_cast<size_t>(bytes));
    WideCharToMultiByte(CP_UTF8, 0, wide.data() + offset, units, utf8.data() + start, bytes, nullptr, nullptr);
    offset += count;
  }
  return utf8;
}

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
