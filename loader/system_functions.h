// Optional operating-system functions the loader reaches by name at run time:
// older systems (and Wine) lack some of them, and tests must be able to stand
// in for all of them.
//
// Contract:
// - Production looks each module's functions up at most once per process,
//   under a thread-safe one-time initialisation; a function missing then stays
//   missing for the life of the process.
// - A null pointer in SystemFunctions means "this function does not exist".
// - ScopedSystemFunctionsOverride (the program's one way of standing in for
//   system functions, base/function_override.h) replaces the whole set while
//   it lives (tests only; not nestable, not while another thread runs the
//   loader).
#pragma once

#include <windows.h>

#include <cstdint>

#include "base/function_override.h"

namespace quarvelin {

// Binary-compatible declarations of the application-model types the loader
// needs. They live in our namespace so that they never clash with a
// platform header that declares the originals.
struct PackageVersion {
  union {
    UINT64 Version;
    struct {
      USHORT Revision;
      USHORT Build;
      USHORT Minor;
      USHORT Major;
    } Parts;
  };
};

struct PackageId {
  UINT32 reserved;
  UINT32 processorArchitecture;
  PackageVersion version;
  PWSTR name;
  PWSTR publisher;
  PWSTR resourceId;
  PWSTR publisherId;
};

struct PackageInfo {
  UINT32 reserved;
  UINT32 flags;
  PWSTR path;
  PWSTR packageFullName;
  PWSTR packageFamilyName;
  PackageId packageId;
};

inline constexpr UINT32 PackageFilterStatic = 0x00080000;
inline constexpr UINT32 PackageFilterDynamic = 0x00100000;
inline constexpr UINT32 PackagePropertyFramework = 0x00000001;
// What the loader asks GetCurrentPackageInfo for: the whole package graph's
// frameworks, static and dynamic.
inline constexpr UINT32 CurrentPackageGraphFlags = PackageFilterStatic | PackageFilterDynamic | PackagePropertyFramework;

// Enumerations of the package-dependency functions, passed as 32-bit integers.
inline constexpr INT32 PackageDependencyProcessorArchitecturesNone = 0;
inline constexpr INT32 PackageDependencyLifetimeKindProcess = 0;
inline constexpr INT32 CreatePackageDependencyOptionsNone = 0;
inline constexpr INT32 AddPackageDependencyOptionsNone = 0;

using PackageDependencyContext = void*;

using GetCurrentApplicationUserModelIdFunction = LONG(WINAPI*)(UINT32* length, PWSTR id);
using GetCurrentProcessExplicitAppUserModelIdFunction = HRESULT(WINAPI*)(PWSTR* id);
using TryCreatePackageDependencyFunction = HRESULT(WINAPI*)(PSID user, PCWSTR packageFamilyName,
                                                            PackageVersion minVersion, INT32 architectures,
                                                            INT32 lifetimeKind, PCWSTR lifetimeArtifact,
                                                            INT32 options, PWSTR* packageDependencyId);
using AddPackageDependencyFunction = HRESULT(WINAPI*)(PCWSTR packageDependencyId, INT32 rank, INT32 options,
                                                      PackageDependencyContext* context, PWSTR* packageFullName);
using GetCurrentPackageInfoFunction = LONG(WINAPI*)(UINT32 flags, UINT32* bufferLength, BYTE* buffer,
                                                    UINT32* count);

struct SystemFunctions {
  GetCurrentApplicationUserModelIdFunction GetCurrentApplicationUserModelId = nullptr;
  GetCurrentProcessExplicitAppUserModelIdFunction GetCurrentProcessExplicitAppUserModelID = nullptr;
  TryCreatePackageDependencyFunction TryCreatePackageDependency = nullptr;
  AddPackageDependencyFunction AddPackageDependency = nullptr;
  GetCurrentPackageInfoFunction GetCurrentPackageInfo = nullptr;
};

// Each accessor looks its module up on first use (Kernel32.dll,
// shell32.dll and kernelbase.dll respectively) and returns null when the
// function is missing.
GetCurrentApplicationUserModelIdFunction FindGetCurrentApplicationUserModelId();
GetCurrentProcessExplicitAppUserModelIdFunction FindGetCurrentProcessExplicitAppUserModelId();
TryCreatePackageDependencyFunction FindTryCreatePackageDependency();
AddPackageDependencyFunction FindAddPackageDependency();
GetCurrentPackageInfoFunction FindGetCurrentPackageInfo();

using ScopedSystemFunctionsOverride = ScopedFunctionOverride<SystemFunctions>;

}  // namespace quarvelin
