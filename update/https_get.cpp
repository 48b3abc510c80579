#include "update/https_get.h"

#include <winhttp.h>

#include <vector>

#include "base/unique_any.h"

namespace quarvelin {

namespace {

using UniqueInternet = UniqueAny<NullHandleTraits<HINTERNET, &WinHttpCloseHandle>>;

constexpr DWORD ResolveTimeoutMs = 10'000;
constexpr DWORD ConnectTimeoutMs = 10'000;
constexpr DWORD TransferTimeoutMs = 60'000;
constexpr DWORD ReadPiece = 64 * 1024;

struct OpenRequest {
  UniqueInternet Session;
  UniqueInternet Connection;
  UniqueInternet Request;
};

// Sends the GET and waits for the answer's headers; the status, or 0 with
// the error.
DWORD SendGet(const HttpsUrl& url, const HttpHeaders& headers, OpenRequest& open, DWORD* error) {
  open.Session.Reset(WinHttpOpen(L"Quarvelin updater", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                 WINHTTP_NO_PROXY_BYPASS, 0));
  if (!open.Session) {
    *error = GetLastError();
    return 0;
  }
  WinHttpSetTimeouts(open.Session.Get(), ResolveTimeoutMs, ConnectTimeoutMs, TransferTimeoutMs, TransferTimeoutMs);
  // A redirect may go to another https URL, never down to http.
  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
  WinHttpSetOption(open.Session.Get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof(policy));
  open.Connection.Reset(WinHttpConnect(open.Session.Get(), url.Host.c_str(), url.Port, 0));
  if (!open.Connection) {
    *error = GetLastError();
    return 0;
  }
  open.Request.Reset(WinHttpOpenRequest(open.Connection.Get(), L"GET", url.Path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                        WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
  if (!open.Request) {
    *error = GetLastError();
    return 0;
  }
  std::wstring lines;
  for (const auto& [name, value] : headers) lines += name + L": " + value + L"\r\n";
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
  return status;
}

// Reads the body in pieces, at most `limit` bytes, each piece handed to
// `take`; false when the transfer broke off (error set) or `take` refused.
// *over is set when the server had more than `limit`.
template <typename Take>
bool ReadBody(HINTERNET request, std::uint64_t limit, bool* over, DWORD* error, Take take) {
  std::vector<char> piece(ReadPiece);
  std::uint64_t total = 0;
  while (true) {
    // One byte past the limit tells "exactly the limit" from "more".
    const std::uint64_t wanted = limit + 1 - total;
    const DWORD ask = wanted < piece.size() ? static_cast<DWORD>(wanted) : static_cast<DWORD>(piece.size());
    DWORD read = 0;
    if (!WinHttpReadData(request, piece.data(), ask, &read)) {
      *error = GetLastError();
      return false;
    }
    if (read == 0) return true;
    if (total + read > limit) {
      *over = true;
      return take(piece.data(), static_cast<std::size_t>(limit - total));
    }
    total += read;
    if (!take(piece.data(), read)) return false;
  }
}

}  // namespace

HttpsGetResult HttpsGetCapped(const HttpsUrl& url, const HttpHeaders& headers, std::size_t cap) {
  HttpsGetResult result;
  try {
    OpenRequest open;
    result.Status = SendGet(url, headers, open, &result.Error);
    if (result.Status != HTTP_STATUS_OK) return result;
    ReadBody(open.Request.Get(), cap, &result.OverCap, &result.Error, [&](const char* bytes, std::size_t size) {
      result.Body.append(bytes, size);
      return true;
    });
  } catch (const std::bad_alloc&) {
    result.Error = ERROR_NOT_ENOUGH_MEMORY;
  }
  return result;
}

HttpsDownloadResult HttpsDownloadToFile(const HttpsUrl& url, const HttpHeaders& headers, std::uint64_t expectedSize,
                                        const std::wstring& path) {
  HttpsDownloadResult result;
  try {
    OpenRequest open;
    result.Status = SendGet(url, headers, open, &result.Error);
    if (result.Status != HTTP_STATUS_OK) return result;
    const UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                      nullptr));
    if (!file) {
      result.Error = GetLastError();
      return result;
    }
    Sha256Hasher hasher;
    const bool whole =
        ReadBody(open.Request.Get(), expectedSize, &result.OverSize, &result.Error, [&](const char* bytes, std::size_t size) {
          DWORD written = 0;
          if (size > 0 && (!WriteFile(file.Get(), bytes, static_cast<DWORD>(size), &written, nullptr) || written != size)) {
            result.Error = GetLastError();
            return false;
          }
          result.Bytes += size;
          return hasher.Add(bytes, size);
        });
    if (whole && !result.OverSize && FlushFileBuffers(file.Get())) result.Sha256 = hasher.Finish();
  } catch (const std::bad_alloc&) {
    result.Error = ERROR_NOT_ENOUGH_MEMORY;
  }
  return result;
}

std::wstring DescribeHttpsFailure(DWORD status, DWORD error) {
  if (status != 0 && status != HTTP_STATUS_OK) return L"the server answered HTTP " + std::to_wstring(status);
  switch (error) {
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return L"the server cannot be reached (WinHTTP error 12029)";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return L"the server's name does not resolve (WinHTTP error 12007)";
    case ERROR_WINHTTP_TIMEOUT:
      return L"the server did not answer in time (WinHTTP error 12002)";
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
      return L"the secure connection failed: the server's certificate is not trusted (WinHTTP error " +
             std::to_wstring(error) + L")";
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return L"the connection broke off (WinHTTP error 12030)";
    case ERROR_WINHTTP_REDIRECT_FAILED:
      return L"the server redirected to a URL that is not https (WinHTTP error 12156)";
    default:
      return L"the request failed (error " + std::to_wstring(error) + L")";
  }
}

}  // namespace quarvelin
