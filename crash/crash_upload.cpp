/*
 * Decides from registry policy whether crash dumps may be uploaded, and sends each pending dump as
 * one https POST. UploadPendingDumps takes the dump paths from ListCrashDumps and opens one
 * WinHTTP session for all of them. It reads each file whole, asks the `headers` callback for that
 * request's headers, and passes the body to Post. A 2xx answer deletes the dump and its .txt
 * summary, while any other result keeps both for a later start. Every listed dump gets an
 * UploadOutcome, whether or not it was sent.
 */
#include "crash/crash_upload.h"

#include <winhttp.h>

#include <algorithm>
#include <vector>

#include "base/unique_any.h"
#include "config/app_constants.h"
#include "crash/dump_reader.h"

namespace quarvelin {

namespace {

using UniqueInternet = UniqueAny<NullHandleTraits<HINTERNET, &WinHttpCloseHandle>>;

// These bound name resolution, connecting, and each send and receive, so a server that stops
// answering ends the upload with an error instead of holding the worker.
constexpr DWORD ResolveTimeoutMs = 10'000;
constexpr DWORD ConnectTimeoutMs = 10'000;
constexpr DWORD TransferTimeoutMs = 60'000;

// Gives the value only when it exists as a REG_DWORD. A missing key, a missing value or another
// type gives nullopt, which CrashUploadsAllowed counts as allowed.
std::optional<DWORD> ReadPolicy(HKEY root) {
  DWORD value = 0;
  DWORD size = sizeof(value);
  if (RegGetValueW(root, CrashReportsPolicyKey, CrashReportsPolicyValue, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

// `tooLarge` is set only when the size exceeds maxBytes; an open, size or read failure leaves it
// as the caller set it. An empty file yields an empty vector without calling ReadFile.
std::optional<std::vector<char>> ReadWholeFile(const std::wstring& path, std::uint64_t maxBytes, bool* tooLarge) {
  const UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size{};
  if (!file || !GetFileSizeEx(file.Get(), &size)) return std::nullopt;
  if (static_cast<std::uint64_t>(size.QuadPart) > maxBytes) {
    *tooLarge = true;
    return std::nullopt;
  }
  std::vector<char> bytes(static_cast<std::size_t>(size.QuadPart));
  DWORD read = 0;
  if (!bytes.empty() && (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                         read != bytes.size())) {
    return std::nullopt;
  }
  return bytes;
}

// One POST; the HTTP status, or 0 with the error.
DWORD Post(HINTERNET session, const HttpsUrl& target, const HttpHeaders& headers, const std::vector<char>& body,
           DWORD* error) {
  const UniqueInternet connection(WinHttpConnect(session, target.Host.c_str(), target.Port, 0));
  if (!connection) {
    *error = GetLastError();
    return 0;
  }
  const UniqueInternet request(WinHttpOpenRequest(connection.Get(), L"POST", target.Path.c_str(), nullptr,
                                                  WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                  WINHTTP_FLAG_SECURE));
  if (!request) {
    *error = GetLastError();
    return 0;
  }
  // A redirect is an answer, not an address to follow: the dump and the
  // headers signed for this origin go nowhere else, and the dump is kept.
  DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
  // Set on the request as well as on the session, so neither layer follows a 3xx.
  WinHttpSetOption(request.Get(), WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects, sizeof(noRedirects));
  // The header block is passed with its length in wide characters. The total length equals the
  // body size, so the whole dump goes in this one call.
  std::wstring lines = L"Content-Type: application/octet-stream\r\n";
  for (const auto& [name, value] : headers) lines += name + L": " + value + L"\r\n";
  if (!WinHttpSendRequest(request.Get(), lines.c_str(), static_cast<DWORD>(lines.size()),
                          const_cast<char*>(body.data()), static_cast<DWORD>(body.size()),
                          static_cast<DWORD>(body.size()), 0) ||
      !WinHttpReceiveResponse(request.Get(), nullptr)) {
    *error = GetLastError();
    return 0;
  }
  DWORD status = 0;
  DWORD size = sizeof(status);
  if (!WinHttpQueryHeaders(request.Get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    *error = GetLastError();
    return 0;
  }
  return status;
}

}  // namespace

// Absent counts as 1, and any nonzero value allows. For example, HKLM absent with HKCU 0 gives
// false, and HKLM 5 with HKCU absent gives true.
bool CrashUploadsAllowed(std::optional<DWORD> machinePolicy, std::optional<DWORD> userPolicy) {
  return machinePolicy.value_or(1) != 0 && userPolicy.value_or(1) != 0;
}

bool CrashUploadsAllowedByPolicy() {
  return CrashUploadsAllowed(ReadPolicy(HKEY_LOCAL_MACHINE), ReadPolicy(HKEY_CURRENT_USER));
}

std::vector<UploadOutcome> UploadPendingDumps(const std::wstring& folder, const HttpsUrl& target,
                                              const std::function<HttpHeaders()>& headers, std::uint64_t maxBytes) {
  // ListCrashDumps returns newest first.
  std::vector<std::wstring> dumps = ListCrashDumps(folder);
  std::reverse(dumps.begin(), dumps.end());  // oldest first
  std::vector<UploadOutcome> outcomes;
  // Returns before any session is opened when nothing is pending.
  if (dumps.empty()) return outcomes;
  const UniqueInternet session(WinHttpOpen(L"Quarvelin crash reporter", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                           WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (session) {
    WinHttpSetTimeouts(session.Get(), ResolveTimeoutMs, ConnectTimeoutMs, TransferTimeoutMs, TransferTimeoutMs);
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(session.Get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof(policy));
  }
  for (const std::wstring& dump : dumps) {
    UploadOutcome outcome;
    outcome.Dump = dump;
    const std::optional<std::vector<char>> body = ReadWholeFile(dump, maxBytes, &outcome.TooLarge);
    // Without a session, each dump still gets an outcome with Status 0. A dump that could not be
    // read, or that was too large, is never posted.
    if (!session) {
      outcome.Error = GetLastError();
    } else if (body) {
      outcome.Status = Post(session.Get(), target, headers(), *body, &outcome.Error);
    }
    // Status 0 falls outside the range, so failures keep the dump. For example, 204 deletes it,
    // while 302 or 500 keep it.
    if (outcome.Status >= 200 && outcome.Status < 300) {
      outcome.Deleted = DeleteFileW(dump.c_str()) != FALSE;
      // The summary path swaps the four-character ".dmp" for ".txt". Whether this delete succeeds
      // is not recorded.
      DeleteFileW((dump.substr(0, dump.size() - 4) + L".txt").c_str());
    }
    outcomes.push_back(outcome);
  }
  return outcomes;
}

}  // namespace quarvelin
