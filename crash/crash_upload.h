// Uploading crash dumps to the studio: a POST of each pending dump over https
// (WinHTTP, which checks the server's certificate like any other client; it
// is never told to skip that), deleted once the server answered 2xx, kept for
// the next start otherwise. Runs on a worker thread: nothing here is for the
// GUI thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/https_url.h"

namespace quarvelin {

// Whether the administrator's policy lets the shell upload: a CrashReports
// value of 0 in either root turns it off; absent, it is on.
bool CrashUploadsAllowed(std::optional<DWORD> machinePolicy, std::optional<DWORD> userPolicy);
// The same, read from HKLM and HKCU.
bool CrashUploadsAllowedByPolicy();

struct UploadOutcome {
  std::wstring Dump;  // full path
  DWORD Status = 0;   // the HTTP status; 0 when no answer came (Error says why)
  DWORD Error = 0;
  bool Deleted = false;
  bool TooLarge = false;
};

// Uploads each dump in the folder, oldest first, with the headers `headers`
// gives for that request (called once per request, so a signature is fresh).
// A dump over maxBytes is left alone, never sent.
std::vector<UploadOutcome> UploadPendingDumps(const std::wstring& folder, const HttpsUrl& target,
                                              const std::function<HttpHeaders()>& headers, std::uint64_t maxBytes);

}  // namespace quarvelin
