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

// The test's function while one stands in, else the system's.
template <typename Function>
Function Choose(Function SystemFunctions::*member, const SystemFunctions& (*system)()) {
  if (const SystemFunctions* fakes = ScopedSystemFunctionsOverride::Current()) return fakes->*member;
  return system().*member;
}

}  // namespace

GetCurrentApplicationUserModelIdFunction FindGetCurrentApplicationUserModelId() {
  return Choose(&SystemFunctions::GetCurrentApplicationUserModelId, &KernelFunctions);
}

GetCurrentProcessExplicitAppUserModelIdFunction FindGetCurrentProcessExplicitAppUserModelId() {
  return Choose(&SystemFunctions::GetCurrentProcessExplicitAppUserModelID, &ShellFunctions);
}

TryCreatePackageDependencyFunction FindTryCreatePackageDependency() {
  return Choose(&SystemFunctions::TryCreatePackageDependency, &PackageFunctions);
}

AddPackageDependencyFunction FindAddPackageDependency() {
  return Choose(&SystemFunctions::AddPackageDependency, &PackageFunctions);
}

GetCurrentPackageInfoFunction FindGetCurrentPackageInfo() {
  return Choose(&SystemFunctions::GetCurrentPackageInfo, &PackageFunctions);
}

}  // namespace quarvelin
