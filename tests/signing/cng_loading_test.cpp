// bcrypt.dll is loaded on the first signing, from the system folder, and then
// serves every later one.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "host/cng_functions.h"
#include "host/compute_signature.h"

namespace quarvelin {
namespace {

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(towlower(c));
  return text;
}

TEST(CngLoading, TheFunctionsComeFromTheSystemFoldersBcrypt) {
  const CngFunctions* cng = Cng();
  ASSERT_NE(cng, nullptr);
  (void)HmacWithSigningSecret("desktop-app:0");
  HMODULE module = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(cng->CreateHash)), &module));
  wchar_t path[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameW(module, path, MAX_PATH), 0u);
  wchar_t system[MAX_PATH] = {};
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  EXPECT_EQ(Lower(path), Lower(std::wstring(system) + L"\\bcrypt.dll"));
}

TEST(CngLoading, LoadsOnceForEverySigning) {
  const CngFunctions* first = Cng();
  (void)HmacWithSigningSecret("desktop-app:1");
  EXPECT_EQ(Cng(), first);
}

}  // namespace
}  // namespace quarvelin
