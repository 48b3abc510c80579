// Apart from TakeCoTaskString on purpose: the shell only frees what the
// runtime hands it, and must not import CoTaskMemAlloc by linking this.
#include <windows.h>
#include <objbase.h>

#include <cstring>

#include "webview/co_task_string.h"

namespace quarvelin {

wchar_t* MakeCoTaskString(std::wstring_view text) {
  auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (copy == nullptr) return nullptr;
  if (!text.empty()) std::memcpy(copy, text.data(), text.size() * sizeof(wchar_t));
  copy[text.size()] = L'\0';
  return copy;
}

}  // namespace quarvelin
