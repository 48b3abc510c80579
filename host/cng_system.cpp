#include "host/cng_functions.h"

#include "base/function_override.h"

namespace quarvelin {

namespace {

struct LoadedCng {
  CngFunctions Functions{};
  bool Complete = false;
};

LoadedCng LoadSystemCng() noexcept {
  // From the system folder only, never a bcrypt.dll planted beside the
  // program; kept for the rest of the process, as an import would be.
  const HMODULE module = LoadLibraryExW(L"bcrypt.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  LoadedCng loaded;
  CngFunctions& f = loaded.Functions;
  f.OpenAlgorithmProvider = LookUpFunction<decltype(f.OpenAlgorithmProvider)>(module, "BCryptOpenAlgorithmProvider");
  f.CloseAlgorithmProvider =
      LookUpFunction<decltype(f.CloseAlgorithmProvider)>(module, "BCryptCloseAlgorithmProvider");
  f.CreateHash = LookUpFunction<decltype(f.CreateHash)>(module, "BCryptCreateHash");
  f.HashData = LookUpFunction<decltype(f.HashData)>(module, "BCryptHashData");
  f.FinishHash = LookUpFunction<decltype(f.FinishHash)>(module, "BCryptFinishHash");
  f.DestroyHash = LookUpFunction<decltype(f.DestroyHash)>(module, "BCryptDestroyHash");
  loaded.Complete = f.OpenAlgorithmProvider && f.CloseAlgorithmProvider && f.CreateHash && f.HashData &&
                    f.FinishHash && f.DestroyHash;
  return loaded;
}

}  // namespace

const CngFunctions* Cng() noexcept {
  static const LoadedCng loaded = LoadSystemCng();
  return loaded.Complete ? &loaded.Functions : nullptr;
}

}  // namespace quarvelin
