// The update manifest (update.json): what a signed manifest says, read
// strictly. Every field must be there with its type and range; a manifest
// that is not exactly right is refused as a whole. Fields this version does
// not know are let through (they are covered by the signature all the same).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "update/four_part_version.h"

namespace quarvelin {

struct UpdateManifest {
  std::string Product;        // always UpdateProductName
  FourPartVersion Version;
  std::string Installer;      // as written: relative to the manifest's URL, or absolute
  std::uint64_t Size = 0;     // 1..MaxUpdateInstallerBytes
  std::string Sha256;         // 64 lower-case hex characters
  unsigned Rollout = 0;       // 0..100
  std::vector<std::pair<std::string, std::string>> Notes;  // language code -> text
  std::int64_t Expires = 0;   // Unix seconds
};

struct ManifestParse {
  std::optional<UpdateManifest> Manifest;
  std::string Problem;  // a short English reason when Manifest is empty
};
ManifestParse ParseUpdateManifest(std::string_view bytes);

}  // namespace quarvelin
