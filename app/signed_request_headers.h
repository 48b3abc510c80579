// The three signed headers for the shell's own requests (crash uploads,
// update checks), the same the web view's requests to the game's origin carry.
#pragma once

#include "base/https_url.h"

namespace quarvelin {

// The headers signed at this second; none when signing fails (the server then
// refuses the request, and the caller tries again at a later start).
HttpHeaders SignedHeadersNow();

// The signed headers for a request to the game's origin; none for any other
// origin, which must never see them.
HttpHeaders SignedHeadersFor(const HttpsUrl& target);

}  // namespace quarvelin
