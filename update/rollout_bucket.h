// Staged rollouts: every install draws a bucket from 0 to 99 once and keeps
// it; a manifest with rollout R reaches the installs whose bucket is below R
// (0: nobody, 100: everybody). Raising R later reaches the same installs plus
// more, never a new random set.
#pragma once

#include <windows.h>

#include <optional>

namespace quarvelin {

bool InsideRollout(unsigned bucket, unsigned rollout) noexcept;

// The bucket kept as a DWORD under root\subKey, value `name`; a missing or
// out-of-range one is drawn (BCryptGenRandom) and written. A bucket that
// cannot be written is still returned (the next start draws again).
// Nothing only when no bucket can be drawn at all.
std::optional<unsigned> ReadOrDrawUpdateBucket(HKEY root, const wchar_t* subKey, const wchar_t* name);
// The install's bucket: UpdateBucketValue under HKCU\UpdateBucketKey.
std::optional<unsigned> ReadOrDrawUpdateBucket();

}  // namespace quarvelin
