#include "pages/executable_directory.h"

#include <windows.h>

#include <utility>

namespace quarvelin {

namespace {

// Long-path-aware processes can have module paths up to 32767 units; a
// buffer that size always fits, so growth stops there. (The loader's own
// GetExecutablePath stops at 4096 characters, as its contract says.)
constexpr DWORD LongestModulePath = 32768;

std::wstring ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD capacity = static_cast<DWORD>(path.size());
    SetLastError(ERROR_SUCCESS);
    const DWORD written = GetModuleFileNameW(nullptr, path.data(), capacity);
    if (written == 0) return {};
    // A cut path fills the whole buffer (and reports insufficient buffer);
    // anything shorter is the complete path.
    if (written < capacity && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
      path.resize(written);
      return path;
    }
    if (capacity >= LongestModulePath) return {};
    path.assign(capacity * 2 < LongestModulePath ? capacity * 2 : LongestModulePath, L'\0');
  }
}

}  // namespace

std::wstring DirectoryOfPath(std::wstring path) {
  const size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return {};
  path.resize(separator);
  return path;
}

std::wstring ExecutableDirectory() {
  std::wstring path = ExecutablePath();
  if (path.empty()) return {};
  return DirectoryOfPath(std::move(path));
}

}  // namespace quarvelin
