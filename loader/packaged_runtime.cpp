#include "loader/packaged_runtime.h"

#include <cstdint>
#include <vector>

#include "loader/system_functions.h"

namespace quarvelin {

namespace {

// The dependency only has to make the package part of the graph; it stays for
// the life of the process, so its context is not kept.
void AddProcessDependency(TryCreatePackageDependencyFunction tryCreate, AddPackageDependencyFunction add,
                          const wchar_t* packageFamilyName) {
  PWSTR dependencyId = nullptr;
  const HRESULT hr = tryCreate(nullptr, packageFamilyName, PackageVersion{}, PackageDependencyProcessorArchitecturesNone,
                               PackageDependencyLifetimeKindProcess, nullptr, CreatePackageDependencyOptionsNone,
                               &dependencyId);
  if (FAILED(hr) || dependencyId == nullptr) return;
  PackageDependencyContext context = nullptr;
  (void)add(dependencyId, 0, AddPackageDependencyOptionsNone, &context, nullptr);
  HeapFree(GetProcessHeap(), 0, dependencyId);
}

// Family names are ASCII; letters compare without regard to case, as the C
// runtime's case-insensitive comparison does in the "C" locale.
wchar_t FoldAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool CaseInsensitiveEqual(const wchar_t* a, const wchar_t* b) {
  for (; *a != L'\0' && *b != L'\0'; ++a, ++b) {
    if (FoldAscii(*a) != FoldAscii(*b)) return false;
  }
  return *a == *b;
}

}  // namespace

std::optional<PackagedInstallation> FindPackagedInstallation(const wchar_t* packageFamilyName) {
  const TryCreatePackageDependencyFunction tryCreate = FindTryCreatePackageDependency();
  const AddPackageDependencyFunction add = FindAddPackageDependency();
  if (tryCreate == nullptr || add == nullptr) return std::nullopt;
  AddProcessDependency(tryCreate, add, packageFamilyName);

  const GetCurrentPackageInfoFunction packageInfo = FindGetCurrentPackageInfo();
  if (packageInfo == nullptr) return std::nullopt;
  UINT32 byteCount = 0;
  UINT32 count = 0;
  if (packageInfo(CurrentPackageGraphFlags, &byteCount, nullptr, &count) != ERROR_INSUFFICIENT_BUFFER ||
      byteCount == 0)
    return std::nullopt;
  // Held in 64-bit units so that the records inside are aligned.
  std::vector<std::uint64_t> buffer((byteCount + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
  UINT32 filledBytes = byteCount;
  count = 0;
  if (packageInfo(CurrentPackageGraphFlags, &filledBytes, reinterpret_cast<BYTE*>(buffer.data()), &count) !=
          ERROR_SUCCESS ||
      count == 0)
    return std::nullopt;
  // Never walk past the buffer, whatever count comes back.
  const std::size_t fits = (buffer.size() * sizeof(std::uint64_t)) / sizeof(PackageInfo);
  const std::size_t records = count < fits ? count : fits;
  const auto* packages = reinterpret_cast<const PackageInfo*>(buffer.data());
  for (std::size_t i = 0; i < records; ++i) {
    const PackageInfo& package = packages[i];
    if (package.packageFamilyName == nullptr || !CaseInsensitiveEqual(package.packageFamilyName, packageFamilyName))
      continue;
    // A package without a folder cannot hold the client library.
    if (package.path == nullptr) return std::nullopt;
    PackagedInstallation installation;
    installation.Folder = package.path;
    const PackageVersion& v = package.packageId.version;
    installation.Version = {v.Parts.Major, v.Parts.Minor, v.Parts.Build, v.Parts.Revision};
    return installation;
  }
  return std::nullopt;
}

}  // namespace quarvelin
