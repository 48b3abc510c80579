// Runtimes installed as framework packages: found by package family name in
// the process's package graph, after adding a dynamic dependency on them.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "loader/runtime_version.h"

namespace quarvelin {

struct PackagedInstallation {
  std::wstring Folder;
  RuntimeVersion Version{};
};

// Adds a process-lifetime dependency on the family (when the platform can),
// then looks the family up in the current package graph, ignoring case.
// Nothing when the functions are missing or the family is not in the graph.
std::optional<PackagedInstallation> FindPackagedInstallation(const wchar_t* packageFamilyName);

}  // namespace quarvelin
