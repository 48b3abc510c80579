// quarvelin-doctor page loader|error: the finished page, exactly as the shell
// builds it (images read from beside the doctor), as UTF-8 on standard output.
#include <windows.h>

#include <climits>
#include <string>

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

}  // namespace

int RunPageCommand(std::span<const std::wstring_view> args) {
  if (args.size() != 1) return UsageError("'page' takes one argument: loader or error");
  std::wstring page;
  if (args[0] == L"loader") {
    page = BuildLoaderPageHtml();
  } else if (args[0] == L"error") {
    page = BuildErrorPageHtml();
  } else {
    return UsageError("unknown page (expected loader or error)");
  }
  WriteOut(WideToUtf8(page));
  return 0;
}

}  // namespace quarvelin::doctor
