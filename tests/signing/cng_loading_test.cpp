// bcrypt.dll is loaded on the first signing, from the system folder, and then
// serves every later one.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "host/cng_functions.h"
#include "host/compute_signature.h"
#include "tests/shell/import_patch.h"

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

// Every load of bcrypt.dll the signer asks the system for, whichever of the
// wide loading functions it uses.
int BcryptLoads = 0;
decltype(&LoadLibraryExW) SystemLoadLibraryExW = nullptr;
decltype(&LoadLibraryW) SystemLoadLibraryW = nullptr;

void CountIfBcrypt(LPCWSTR name) {
  if (name != nullptr && Lower(name).find(L"bcrypt") != std::wstring::npos) ++BcryptLoads;
}
HMODULE WINAPI CountingLoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags) {
  CountIfBcrypt(name);
  return SystemLoadLibraryExW(name, file, flags);
}
HMODULE WINAPI CountingLoadLibraryW(LPCWSTR name) {
  CountIfBcrypt(name);
  return SystemLoadLibraryW(name);
}

TEST(CngLoading, LoadsOnceForEverySigning) {
  testing::ScopedImportPatch loadEx("kernel32.dll", "LoadLibraryExW", reinterpret_cast<void*>(&CountingLoadLibraryExW));
  testing::ScopedImportPatch load("kernel32.dll", "LoadLibraryW", reinterpret_cast<void*>(&CountingLoadLibraryW));
  ASSERT_TRUE(loadEx.Patched()) << "the signer loads bcrypt.dll through LoadLibraryExW";
  SystemLoadLibraryExW = loadEx.Original<decltype(&LoadLibraryExW)>();
  if (load.Patched()) SystemLoadLibraryW = load.Original<decltype(&LoadLibraryW)>();
  BcryptLoads = 0;

  // The first signing in this program may be this one (then it loads) or an
  // earlier test's (then it loaded already); the later ones never load.
  (void)HmacWithSigningSecret("desktop-app:1");
  const int afterFirst = BcryptLoads;
  EXPECT_LE(afterFirst, 1);
  for (int i = 2; i < 7; ++i) (void)HmacWithSigningSecret("desktop-app:" + std::to_string(i));
  EXPECT_EQ(BcryptLoads, afterFirst) << "bcrypt.dll was loaded again for a later signing";
}

}  // namespace
}  // namespace quarvelin
