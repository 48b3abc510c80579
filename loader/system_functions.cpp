#include "loader/system_functions.h"

#include <mutex>

namespace quarvelin {

namespace {

// The application-model function lives in the kernel's own module, which
// every process has loaded.
const SystemFunctions& KernelFunctions() {
  static SystemFunctions functions;
  static std::once_flag once;
  std::call_once(once, [] {
    functions.GetCurrentApplicationUserModelId =
        LookUpFunction<GetCurrentApplicationUserModelIdFunction>(GetModuleHandleW(L"Kernel32.dll"), "GetCurrentApplicationUserModelId");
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
        LookUpFunction<GetCurrentProcessExplicitAppUserModelIdFunction>(shell, "GetCurrentProcessExplicitAppUserModelID");
  });
  return functions;
}

const SystemFunctions& PackageFunctions() {
  static SystemFunctions functions;
  static std::once_flag once;
  std::call_once(once, [] {
    HMODULE kernelBase = GetModuleHandleW(L"kernelbase.dll");
    functions.TryCreatePackageDependency =
        LookUpFunction<TryCreatePackageDependencyFunction>(kernelBase, "TryCreatePackageDependency");
    functions.AddPackageDependency = LookUpFunction<AddPackageDependencyFunction>(kernelBase, "AddPackageDependency");
    functions.GetCurrentPackageInfo = LookUpFunction<GetCurrentPackageInfoFunction>(kernelBase, "GetCurrentPackageInfo");
  });
  return functions;
}

}  // namespace

GetCurrentApplicationUserModelIdFunction FindGetCurrentApplicationUserModelId() {
  if (const SystemFunctions* fakes = ScopedSystemFunctionsOverride::Current()) return fakes->GetCurrentApplicationUserModelId;
  return KernelFunctions().GetCurrentApplicationUserModelId;
}

GetCurrentProcessExplicitAppUserModelIdFunction FindGetCurrentProcessExplicitAppUserModelId() {
  if (const SystemFunctions* fakes = ScopedSystemFunctionsOverride::Current()) return fakes->GetCurrentProcessExplicitAppUserModelID;
  return ShellFunctions().GetCurrentProcessExplicitAppUserModelID;
}

TryCreatePackageDependencyFunction FindTryCreatePackageDependency() {
  if (const SystemFunctions* fakes = ScopedSystemFunctionsOverride::Current()) return fakes->TryCreatePackageDependency;
  return PackageFunctions().TryCreatePackageDependency;
}

AddPackageDependencyFunction FindAddPackageDependency() {
  if (const SystemFunctions* fakes = ScopedSystemFunctionsOverride::Current()) return fakes->AddPackageDependency;
  return PackageFunctions().AddPackageDependency;
}

GetCurrentPackageInfoFunction FindGetCurrentPackageInfo() {
  if (const SystemFunctions* fakes = ScopedSystemFunctionsOverride::Current()) return fakes->GetCurrentPackageInfo;
  return PackageFunctions().GetCurrentPackageInfo;
}

}  // namespace quarvelin
