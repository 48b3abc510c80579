// GET over https with WinHTTP, for the updater: the server's certificate is
// checked as by any client (never turned off), every stage has a timeout, and
// the body is capped, so a server cannot make the shell read or store more
// than it asked for. Blocking: for a worker thread, never the GUI thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/https_url.h"
#include "update/update_cng.h"

namespace quarvelin {

// The extra headers of one request, asked for each URL a redirect leads to,
// so that headers meant for one origin never travel to another.
using RequestHeaders = std::function<HttpHeaders(const HttpsUrl&)>;

struct HttpsGetResult {
  DWORD Status = 0;        // the HTTP status; 0 when no answer came
  DWORD Error = 0;         // the WinHTTP/system error when no answer or the body broke off
  std::string Body;        // up to the cap
  bool OverCap = false;    // the server had more than the cap
};
// The body, at most `cap` bytes: one byte more is read to tell "exactly cap"
// from "over", and nothing after that.
//
// Redirects are followed here, not by WinHTTP: only to https, at most a few
// times, each hop with its own headers. Each request has an overall deadline
// that grows with the bytes it may read, so a server that answers a byte at a
// time cannot hold the caller for ever.
HttpsGetResult HttpsGetCapped(const HttpsUrl& url, const RequestHeaders& headers, std::size_t cap);

struct HttpsDownloadResult {
  DWORD Status = 0;
  DWORD Error = 0;
  std::uint64_t Bytes = 0;     // written to the file (never more than expected)
  bool OverSize = false;       // the server sent more than expected
  std::optional<Sha256Bytes> Sha256;  // of the bytes written, when the whole body was read
};
// Writes the body to `path` (created anew), reading no more than
// expectedSize + 1 bytes; the caller checks size and digest and deletes the
// file when they do not match.
HttpsDownloadResult HttpsDownloadToFile(const HttpsUrl& url, const RequestHeaders& headers, std::uint64_t expectedSize,
                                        const std::wstring& path);

// How long a request that may read `bytes` may take in all, in milliseconds.
std::uint64_t RequestDeadlineMs(std::uint64_t bytes) noexcept;

std::wstring DescribeHttpsFailure(DWORD status, DWORD error);

}  // namespace quarvelin
