// GetAppUserModelId: the application user model ID of the running process,
// which names the policy values that apply to this application.
#pragma once

#include <windows.h>

#include <string>

namespace quarvelin {

// The package application's ID, else the ID the process set for itself.
// On failure |id| is left untouched and the result says why (0x80070490 when
// neither function exists); callers use only the text.
[[nodiscard]] HRESULT GetAppUserModelId(std::wstring& id);

}  // namespace quarvelin
