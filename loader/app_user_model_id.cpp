#include "loader/app_user_model_id.h"

#include <objbase.h>

#include <array>

#include "loader/loader_settings.h"
#include "loader/system_functions.h"

namespace quarvelin {

namespace {
// The longest ID the system hands out, with its terminator.
constexpr UINT32 AppUserModelIdCapacity = 131;
}  // namespace

HRESULT GetAppUserModelId(std::wstring& id) {
  if (GetCurrentApplicationUserModelIdFunction packaged = FindGetCurrentApplicationUserModelId()) {
    std::array<wchar_t, AppUserModelIdCapacity> buffer{};
    UINT32 length = AppUserModelIdCapacity;
    if (packaged(&length, buffer.data()) == ERROR_SUCCESS && length > 0 && length <= AppUserModelIdCapacity) {
      // The length counts the terminator; never trust it past the buffer.
      id.assign(buffer.data(), length - 1);
      return S_OK;
    }
  }
  GetCurrentProcessExplicitAppUserModelIdFunction explicitId = FindGetCurrentProcessExplicitAppUserModelId();
  if (explicitId == nullptr) return HResultFromWin32(ERROR_NOT_FOUND);
  PWSTR text = nullptr;
  const HRESULT hr = explicitId(&text);
  if (FAILED(hr)) {
    CoTaskMemFree(text);
    return hr;
  }
  if (text == nullptr) return E_UNEXPECTED;
  id.assign(text);
  CoTaskMemFree(text);
  return S_OK;
}

}  // namespace quarvelin
