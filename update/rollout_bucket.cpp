/*
 * Gives this user a stable rollout bucket. A stored DWORD below UpdateBucketCount is reused;
 * otherwise a random one is drawn and written back. A bucket lies inside a rollout when it is
 * below the rollout value.
 */
#include "update/rollout_bucket.h"

#include "base/unique_any.h"
#include "config/app_constants.h"
#include "update/update_cng.h"

namespace quarvelin {

namespace {
using UniqueRegistryKey = UniqueAny<NullHandleTraits<HKEY, &RegCloseKey>>;
}  // namespace

bool InsideRollout(unsigned bucket, unsigned rollout) noexcept { return bucket < rollout; }

std::optional<unsigned> ReadOrDrawUpdateBucket(HKEY root, const wchar_t* subKey, const wchar_t* name) {
  DWORD value = 0;
  DWORD size = sizeof(value);
  // A value that is missing, not a DWORD, or out of range leads to a fresh draw.
  if (RegGetValueW(root, subKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS &&
      value < UpdateBucketCount) {
    return static_cast<unsigned>(value);
  }
  const std::optional<unsigned> drawn = DrawRandomBelow(UpdateBucketCount);
  if (!drawn) return std::nullopt;
  value = *drawn;
  UniqueRegistryKey key;
  // A failed create or write is ignored: the drawn bucket is still returned, only not kept for the
  // next run.
  if (RegCreateKeyExW(root, subKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Put(), nullptr) == ERROR_SUCCESS) {
    RegSetValueExW(key.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  }
  return drawn;
}

std::optional<unsigned> ReadOrDrawUpdateBucket() {
  return ReadOrDrawUpdateBucket(HKEY_CURRENT_USER, UpdateBucketKey, UpdateBucketValue);
}

}  // namespace quarvelin
