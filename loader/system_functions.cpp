#include "loader/system_functions.h"

#include <atomic>
#include <mutex>

namespace quarvelin {

namespace {

std::atomic<const SystemFunctions*> ActiveOverride{nullptr};

template <typename Function>
Function LookUp(HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  // The platform hands out untyped addresses; the typedefs above give each
  // its true signature.
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The application-model function lives in the kernel's own module, which
// every process has loaded.
const SystemFunctions& KernelFunctions() {
  static SystemFunctions functions;
  static std::once_flag once;
  std::call_once(once, [] {
    functions.GetCurrentApplicationUserModelId =
        LookUp<GetCurrentApplicationUserModelIdFunction>(GetModuleHandleW(L"Kernel32.dll"), "GetCurrentApplicationUserModelId");
  });
  return functions;
}

// shell32 may not be loaded yet; load it from the system folder only, and
// keep it for the process (the function pointer must stay valid).
const SystemFunctions& ShellFunctions() {
  static SystemFunctions functions;
  static std::once_flag once;
  std::call_once(once, [] {
    HMODULE shell = LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    functions.GetCurrentProcessExplicitAppUserModelID =
        LookUp<GetCurrentProcessExplicitAppUserModelIdFunction>(shell, "GetCurrentProcessExplicitAppUserModelID");
  });
  return functions;
}

const SystemFunctions& PackageFunctions() {
  static SystemFunctions functions;
  static std::once_flag once;
  std::call_once(once, [] {
    HMODULE kernelBase = GetModuleHandleW(L"kernelbase.dll");
    functions.TryCreatePackageDependency =
        LookUp<TryCreatePackageDependencyFunction>(kernelBase, "TryCreatePackageDependency");
    functions.AddPackageDependency = LookUp<AddPackageDependencyFunction>(kernelBase, "AddPackageDependency");
    functions.GetCurrentPackageInfo = LookUp<GetCurrentPackageInfoFunction>(kernelBase, "GetCurrentPackageInfo");
  });
  return functions;
}

}  // namespace

GetCurrentApplicationUserModelIdFunction FindGetCurrentApplicationUserModelId() {
  if (const SystemFunctions* fakes = ActiveOverride.load()) return fakes->GetCurrentApplicationUserModelId;
  return KernelFunctions().GetCurrentApplicationUserModelId;
}

GetCurrentProcessExplicitAppUserModelIdFunction FindGetCurrentProcessExplicitAppUserModelId() {
  if (const SystemFunctions* fakes = ActiveOverride.load()) return fakes->GetCurrentProcessExplicitAppUserModelID;
  return ShellFunctions().GetCurrentProcessExplicitAppUserModelID;
}

TryCreatePackageDependencyFunction FindTryCreatePackageDependency() {
  if (const SystemFunctions* fakes = ActiveOverride.load()) return fakes->TryCreatePackageDependency;
  return PackageFunctions().TryCreatePackageDependency;
}

AddPackageDependencyFunction FindAddPackageDependency() {
  if (const SystemFunctions* fakes = ActiveOverride.load()) return fakes->AddPackageDependency;
  return PackageFunctions().AddPackageDependency;
}

GetCurrentPackageInfoFunction FindGetCurrentPackageInfo() {
  if (const SystemFunctions* fakes = ActiveOverride.load()) return fakes->GetCurrentPackageInfo;
  return PackageFunctions().GetCurrentPackageInfo;
}

ScopedSystemFunctionsOverride::ScopedSystemFunctionsOverride(const SystemFunctions& fakes) : fakes_(fakes) {
  ActiveOverride.store(&fakes_);
}

ScopedSystemFunctionsOverride::~ScopedSystemFunctionsOverride() { ActiveOverride.store(nullptr); }

}  // namespace quarvelin
