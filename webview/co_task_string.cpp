#include "webview/co_task_string.h"

#include <windows.h>
#include <objbase.h>

namespace quarvelin {

std::wstring TakeCoTaskString(wchar_t* text) {
  if (text == nullptr) return {};
  // Free even when the copy runs out of memory.
  struct Freer {
    wchar_t* Text;
    ~Freer() { CoTaskMemFree(Text); }
  } freer{text};
  return std::wstring(text);
}

}  // namespace quarvelin
