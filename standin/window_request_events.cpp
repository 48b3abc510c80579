/*
 * Implements the argument objects of the accelerator-key and new-window events, and the rule for
 * which key messages count as accelerator keys. Getters hand out the values fixed at construction.
 * A handler's put_Handled is kept for the raiser to read back through Handled().
 */
#include "standin/window_request_events.h"

#include "webview/co_task_string.h"

namespace quarvelin::standin {

HRESULT AcceleratorKeyArgs::get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) {
  if (kind == nullptr) return E_POINTER;
  *kind = kind_;
  return S_OK;
}

HRESULT AcceleratorKeyArgs::get_VirtualKey(UINT* key) {
  if (key == nullptr) return E_POINTER;
  *key = key_;
  return S_OK;
}

HRESULT AcceleratorKeyArgs::get_KeyEventLParam(INT* lParam) {
  if (lParam == nullptr) return E_POINTER;
  *lParam = lParam_;
  return S_OK;
}

HRESULT AcceleratorKeyArgs::put_Handled(BOOL handled) {
  // Any nonzero BOOL counts as handled.
  handled_ = handled != FALSE;
  return S_OK;
}

HRESULT NewWindowArgs::get_Uri(LPWSTR* uri) {
  if (uri == nullptr) return E_POINTER;
  *uri = MakeCoTaskString(uri_);
  // A null copy is reported as E_OUTOFMEMORY.
  return *uri != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT NewWindowArgs::put_Handled(BOOL handled) {
  handled_ = handled != FALSE;
  return S_OK;
}

std::optional<COREWEBVIEW2_KEY_EVENT_KIND> AcceleratorKeyKind(UINT message, WPARAM virtualKey, bool ctrlDown) {
  switch (message) {
    case WM_SYSKEYDOWN:
      return COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN;
    case WM_SYSKEYUP:
      return COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP;
    case WM_KEYDOWN:
    case WM_KEYUP: {
      const bool functionKey = virtualKey >= VK_F1 && virtualKey <= VK_F24;
      // For example, WM_KEYDOWN of A gives nothing without Ctrl and KEY_DOWN with it, while VK_F5
      // gives KEY_DOWN either way.
      if (!functionKey && !ctrlDown) return std::nullopt;
      return message == WM_KEYDOWN ? COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN : COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP;
    }
    default:
      // Other messages, such as WM_CHAR, are never accelerator keys.
      return std::nullopt;
  }
}

void OpenRuntimeWindow(const std::wstring& uri) {
  // Never destroyed: the runtime's window stays until the player closes it.
  CreateWindowExW(0, L"STATIC", uri.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, 640, 480,
                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

}  // namespace quarvelin::standin
