#include "webview/co_task_string.h"

#include <windows.h>
#include <objbase.h>

#include "base/unique_any.h"

namespace quarvelin {

std::wstring TakeCoTaskString(wchar_t* text) {
  // Freed even when the copy runs out of memory.
  const UniqueCoTaskMemString owned(text);
  if (text == nullptr) return {};
  return std::wstring(text);
}

}  // namespace quarvelin
