#include "host/request_signer.h"

#include <wrl/client.h>

#include <exception>
#include <string>

#include "host/compute_signature.h"

namespace quarvelin {

namespace {

// One line per unsigned request, so that a server rejecting the desktop client
// can be traced to the shell.
void ReportUnsignedRequest(const char* reason) noexcept {
  try {
    std::string line = "Quarvelin: request sent unsigned: ";
    line += reason;
    line += '\n';
    OutputDebugStringA(line.c_str());
  } catch (...) {
    OutputDebugStringA("Quarvelin: request sent unsigned\n");
  }
}

}  // namespace

SignedHeaderValues MakeSignedHeaderValues(std::int64_t timestamp) {
  const std::string signature = ComputeSignature(ClientTag, timestamp);
  // Lower-case hex digits: each byte is its own UTF-16 unit.
  return SignedHeaderValues{FormatTimestampWide(timestamp), std::wstring(signature.begin(), signature.end())};
}

std::int64_t ReadUnixClockTicks() noexcept {
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  const auto since1601 =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
  return since1601 - UnixEpochAsFileTimeTicks;
}

HRESULT SignWebResourceRequestAt(ICoreWebView2WebResourceRequestedEventArgs* args, std::int64_t unixTicks) noexcept {
  if (args == nullptr) return S_OK;
  Microsoft::WRL::ComPtr<ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(&request)) || request.Get() == nullptr) return S_OK;
  Microsoft::WRL::ComPtr<ICoreWebView2HttpRequestHeaders> headers;
  if (FAILED(request->get_Headers(&headers)) || headers.Get() == nullptr) return S_OK;

  // Every value is ready before the first header is set, so a request carries
  // all three headers or none.
  SignedHeaderValues values;
  try {
    values = MakeSignedHeaderValues(TimestampFromUnixTicks(unixTicks));
  } catch (const std::exception& error) {
    ReportUnsignedRequest(error.what());
    return S_OK;
  } catch (...) {
    ReportUnsignedRequest("unknown error");
    return S_OK;
  }

  // A header the web view refuses does not stop the others.
  headers->SetHeader(ClientHeaderName, ClientTagWide);
  headers->SetHeader(TimestampHeaderName, values.Timestamp.c_str());
  headers->SetHeader(SignatureHeaderName, values.Signature.c_str());
  return S_OK;
}

HRESULT OnWebResourceRequested(ICoreWebView2* /*sender*/, ICoreWebView2WebResourceRequestedEventArgs* args) {
  return SignWebResourceRequestAt(args, ReadUnixClockTicks());
}

}  // namespace quarvelin
