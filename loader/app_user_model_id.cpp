#include "loader/app_user_model_id.h"

#include <array>

#include "base/unique_any.h"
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
  UniqueCoTaskMemString text;
  const HRESULT hr = explicitId(text.Put());
  if (FAILED(hr)) return hr;
  if (!text) return E_UNEXPECTED;
  id.assign(text.Get());
  return S_OK;
}

}  // namespace quarvelin
