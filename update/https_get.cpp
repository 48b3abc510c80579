/*
 * Runs blocking https GETs with WinHTTP. SendGet opens a session, connects, and follows up to
 * MaxRedirects redirects itself, asking the headers callback again for each hop; ReadBody then
 * streams the body in pieces. Both stages work under one deadline, fixed at the start from the
 * byte cap. HttpsGetCapped gathers the body into a string, while HttpsDownloadToFile writes it to
 * a file and hashes it, giving a digest only when the body ended within the expected size and the
 * file was flushed. Both report bad_alloc as ERROR_NOT_ENOUGH_MEMORY.
 */
#include "update/https_get.h"

#include <winhttp.h>

#include <vector>

#include "base/unique_any.h"
#include "update/update_url.h"

namespace quarvelin {

namespace {

using UniqueInternet = UniqueAny<NullHandleTraits<HINTERNET, &WinHttpCloseHandle>>;

constexpr DWORD ResolveTimeoutMs = 10'000;
constexpr DWORD ConnectTimeoutMs = 10'000;
constexpr DWORD TransferTimeoutMs = 60'000;
constexpr DWORD ReadPiece = 64 * 1024;
// A request may take this long, plus the time its bytes need at the slowest
// rate still taken for a download that makes progress.
constexpr std::uint64_t DeadlineBaseMs = 30'000;
// At 8 KiB per second, a 1 MiB cap gives 30 000 + 128 × 1000 = 158 000 ms in all.
constexpr std::uint64_t SlowestBytesPerSecond = 8 * 1024;
constexpr int MaxRedirects = 5;

// Members are destroyed in reverse order, so the request handle closes first, then the connection,
// then the session.
struct OpenRequest {
  UniqueInternet Session;
  UniqueInternet Connection;
  UniqueInternet Request;
};

bool IsRedirect(DWORD status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The time left before the deadline, at most TransferTimeoutMs, as WinHTTP's
// receive timeout; 0 once the deadline has passed.
DWORD ReceiveTimeoutLeft(ULONGLONG deadline) {
  const ULONGLONG now = GetTickCount64();
  if (now >= deadline) return 0;
  const ULONGLONG left = deadline - now;
  // Capped at TransferTimeoutMs, so a far deadline does not loosen the per-receive timeout already
  // set on the session.
  return left < TransferTimeoutMs ? static_cast<DWORD>(left) : TransferTimeoutMs;
}

bool LimitWait(HINTERNET request, ULONGLONG deadline) {
  DWORD timeout = ReceiveTimeoutLeft(deadline);
  // WinHTTP treats a zero timeout as none at all, so a passed deadline fails here instead of being
  // set.
  return timeout != 0 &&
         WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &timeout, sizeof(timeout)) &&
         WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof(timeout));
}

// Where a redirect answer points, resolved against the URL it answered, or
// nothing when it names no https URL.
std::optional<HttpsUrl> RedirectTarget(HINTERNET request, const HttpsUrl& from) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                      WINHTTP_NO_HEADER_INDEX);
  // The first query only measures the header: it must fail with ERROR_INSUFFICIENT_BUFFER and
  // report a size. A missing Location header, an empty one, or one over 8 KiB gives nothing.
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0 || size > 8 * 1024) return std::nullopt;
  // The size is in bytes; the extra wchar_t leaves room for the terminator.
  std::wstring location(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(location.size() * sizeof(wchar_t));
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX, location.data(), &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  // After a successful query, size holds the bytes of the text without the terminator, so this
  // trims the string to the header itself.
  location.resize(size / sizeof(wchar_t));
  // A relative Location is resolved against the full URL that answered; only a result that parses
  // as https is followed.
  const std::optional<std::wstring> target = ResolveUrlReference(from.Origin + from.Path, location);
  if (!target) return std::nullopt;
  return ParseHttpsUrl(*target);
}

// Sends the GET, following redirects to https URLs, and waits for the final
// answer's headers; the status, or 0 with the error.
DWORD SendGet(const HttpsUrl& first, const RequestHeaders& headersFor, ULONGLONG deadline, OpenRequest& open,
              DWORD* error) {
  open.Session.Reset(WinHttpOpen(L"Quarvelin updater", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                 WINHTTP_NO_PROXY_BYPASS, 0));
  if (!open.Session) {
    *error = GetLastError();
    return 0;
  }
  WinHttpSetTimeouts(open.Session.Get(), ResolveTimeoutMs, ConnectTimeoutMs, TransferTimeoutMs, TransferTimeoutMs);
  // WinHTTP would send this request's headers, signed ones too, on to
  // whatever host a redirect names; each hop is made here instead.
  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  WinHttpSetOption(open.Session.Get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof(policy));
  HttpsUrl url = first;
  for (int hop = 0;; ++hop) {
    // The previous hop's request is closed before its connection handle is replaced.
    open.Request.Reset();
    open.Connection.Reset(WinHttpConnect(open.Session.Get(), url.Host.c_str(), url.Port, 0));
    if (!open.Connection) {
      *error = GetLastError();
      return 0;
    }
    open.Request.Reset(WinHttpOpenRequest(open.Connection.Get(), L"GET", url.Path.c_str(), nullptr,
                                          WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
    if (!open.Request) {
      *error = GetLastError();
      return 0;
    }
    DWORD disable = WINHTTP_DISABLE_REDIRECTS;
    // Redirects are also switched off on each request, on top of the session's never policy, so
    // every hop comes back here.
    WinHttpSetOption(open.Request.Get(), WINHTTP_OPTION_DISABLE_FEATURE, &disable, sizeof(disable));
    std::wstring lines;
    if (headersFor) {
      // The callback is asked for each hop's own URL, so headers meant for one origin are not sent
      // to the host a redirect names.
      for (const auto& [name, value] : headersFor(url)) lines += name + L": " + value + L"\r\n";
    }
    // Each hop takes its receive timeouts from the one overall deadline, so following redirects
    // never extends it.
    if (!LimitWait(open.Request.Get(), deadline)) {
      *error = ERROR_WINHTTP_TIMEOUT;
      return 0;
    }
    if (!WinHttpSendRequest(open.Request.Get(), lines.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : lines.c_str(),
                            static_cast<DWORD>(lines.size()), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(open.Request.Get(), nullptr)) {
      *error = GetLastError();
      return 0;
    }
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!WinHttpQueryHeaders(open.Request.Get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
      *error = GetLastError();
      return 0;
    }
    // Any status that is not a redirect is returned as it is, a 404 included; callers check for
    // 200.
    if (!IsRedirect(status)) return status;
    const std::optional<HttpsUrl> next = RedirectTarget(open.Request.Get(), url);
    // hop counts the redirects already followed, so a redirect seen at hop 5 is refused: at most
    // five are followed.
    if (!next || hop + 1 > MaxRedirects) {
      *error = ERROR_WINHTTP_REDIRECT_FAILED;
      return 0;
    }
    url = *next;
  }
}

// Reads the body in pieces, at most `limit` bytes, each piece handed to
// `take`; false when the transfer broke off or the deadline passed (error
// set) or `take` refused. *over is set when the server had more than `limit`.
template <typename Take>
bool ReadBody(HINTERNET request, std::uint64_t limit, ULONGLONG deadline, bool* over, DWORD* error, Take take) {
  std::vector<char> piece(ReadPiece);
  std::uint64_t total = 0;
  while (true) {
    if (!LimitWait(request, deadline)) {
      *error = ERROR_WINHTTP_TIMEOUT;
      return false;
    }
    // Only what has arrived is asked for, so that each wait is one receive
    // and the deadline is looked at again between them.
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request, &available)) {
      *error = GetLastError();
      return false;
    }
    // Nothing available means the body has ended.
    if (available == 0) return true;
    // One byte past the limit tells "exactly the limit" from "more".
    const std::uint64_t wanted = limit + 1 - total;
    DWORD ask = wanted < piece.size() ? static_cast<DWORD>(wanted) : static_cast<DWORD>(piece.size());
    if (available < ask) ask = available;
    DWORD read = 0;
    if (!WinHttpReadData(request, piece.data(), ask, &read)) {
      *error = GetLastError();
      return false;
    }
    if (read == 0) return true;
    // Only the bytes up to the limit are handed on, which can be none; the rest of the piece is
    // dropped and reading stops with take's answer.
    if (total + read > limit) {
      *over = true;
      return take(piece.data(), static_cast<std::size_t>(limit - total));
    }
    total += read;
    if (!take(piece.data(), read)) return false;
  }
}

ULONGLONG DeadlineFor(std::uint64_t bytes) { return GetTickCount64() + RequestDeadlineMs(bytes); }

}  // namespace

std::uint64_t RequestDeadlineMs(std::uint64_t bytes) noexcept {
  // The division comes first, so under 8 KiB adds nothing; 20 000 bytes add 20 000 / 8192 = 2
  // seconds, or 2 000 ms.
  return DeadlineBaseMs + bytes / SlowestBytesPerSecond * 1000;
}

HttpsGetResult HttpsGetCapped(const HttpsUrl& url, const RequestHeaders& headers, std::size_t cap) {
  HttpsGetResult result;
  try {
    const ULONGLONG deadline = DeadlineFor(cap);
    OpenRequest open;
    result.Status = SendGet(url, headers, deadline, open, &result.Error);
    // A status of 0 (no answer) or any non-200 status returns with an empty body; how the read
    // ended is recorded in Error and OverCap.
    if (result.Status != HTTP_STATUS_OK) return result;
    ReadBody(open.Request.Get(), cap, deadline, &result.OverCap, &result.Error, [&](const char* bytes, std::size_t size) {
      result.Body.append(bytes, size);
      return true;
    });
  } catch (const std::bad_alloc&) {
    result.Error = ERROR_NOT_ENOUGH_MEMORY;
  }
  return result;
}

HttpsDownloadResult HttpsDownloadToFile(const HttpsUrl& url, const RequestHeaders& headers, std::uint64_t expectedSize,
                                        const std::wstring& path) {
  HttpsDownloadResult result;
  try {
    const ULONGLONG deadline = DeadlineFor(expectedSize);
    OpenRequest open;
    result.Status = SendGet(url, headers, deadline, open, &result.Error);
    if (result.Status != HTTP_STATUS_OK) return result;
    // No sharing and CREATE_ALWAYS: an earlier file at the path is replaced, and no other handle
    // opens it while it is written.
    const UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                      nullptr));
    if (!file) {
      result.Error = GetLastError();
      return result;
    }
    Sha256Hasher hasher;
    const bool whole =
        ReadBody(open.Request.Get(), expectedSize, deadline, &result.OverSize, &result.Error, [&](const char* bytes, std::size_t size) {
          DWORD written = 0;
          // An empty piece, as when the limit falls exactly on a piece boundary, skips WriteFile
          // and still counts as accepted.
          if (size > 0 && (!WriteFile(file.Get(), bytes, static_cast<DWORD>(size), &written, nullptr) || written != size)) {
            result.Error = GetLastError();
            return false;
          }
          result.Bytes += size;
          // The hasher's answer decides whether reading goes on.
          return hasher.Add(bytes, size);
        });
    // A broken, over-size or unflushed download leaves Sha256 empty, so the caller sees no digest
    // for a file not wholly on disk.
    if (whole && !result.OverSize && FlushFileBuffers(file.Get())) result.Sha256 = hasher.Finish();
  } catch (const std::bad_alloc&) {
    result.Error = ERROR_NOT_ENOUGH_MEMORY;
  }
  return result;
}

std::wstring DescribeHttpsFailure(DWORD status, DWORD error) {
  // An answered non-200 status takes precedence over the error; with status 0 or 200, the error
  // code decides the text.
  if (status != 0 && status != HTTP_STATUS_OK) return L"the server answered HTTP " + std::to_wstring(status);
  switch (error) {
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return L"the server cannot be reached (WinHTTP error 12029)";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return L"the server's name does not resolve (WinHTTP error 12007)";
    case ERROR_WINHTTP_TIMEOUT:
      return L"the server did not answer in time, or sent too slowly (WinHTTP error 12002)";
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
      return L"the secure connection failed: the server's certificate is not trusted (WinHTTP error " +
             std::to_wstring(error) + L")";
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return L"the connection broke off (WinHTTP error 12030)";
    case ERROR_WINHTTP_REDIRECT_FAILED:
      return L"the server redirected to a URL that is not https, or too many times (WinHTTP error 12156)";
    default:
      return L"the request failed (error " + std::to_wstring(error) + L")";
  }
}

}  // namespace quarvelin
