#include "base/environment_variable.h"

#include <windows.h>

namespace quarvelin {

std::optional<std::wstring> ReadEnvironmentVariable(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring text(size, L'\0');
  SetLastError(ERROR_SUCCESS);
  const DWORD length = GetEnvironmentVariableW(name, text.data(), size);
  // A length of 0 is an empty text unless the variable vanished meanwhile.
  if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
  if (length >= size) return std::nullopt;
  text.resize(length);
  return text;
}

}  // namespace quarvelin
