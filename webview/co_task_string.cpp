#include "webview/co_task_string.h"

#include <windows.h>
#include <objbase.h>

#include <cstring>

#include "base/unique_any.h"

namespace quarvelin {

std::wstring TakeCoTaskString(wchar_t* text) {
  // Freed even when the copy runs out of memory.
  const UniqueCoTaskMemString owned(text);
  if (text == nullptr) return {};
  return std::wstring(text);
}

wchar_t* MakeCoTaskString(std::wstring_view text) {
  auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (copy == nullptr) return nullptr;
  if (!text.empty()) std::memcpy(copy, text.data(), text.size() * sizeof(wchar_t));
  copy[text.size()] = L'\0';
  return copy;
}

}  // namespace quarvelin
