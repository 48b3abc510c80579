// The request signer: adds the three signed headers to every request the web
// view sends to the game's origin.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "webview/webview_interfaces.h"

namespace quarvelin {

inline constexpr wchar_t ClientHeaderName[] = L"X-Quarvelin-Client";
inline constexpr wchar_t TimestampHeaderName[] = L"X-Quarvelin-Timestamp";
inline constexpr wchar_t SignatureHeaderName[] = L"X-Quarvelin-Signature";
// The client tag as the "X-Quarvelin-Client" value; the same characters as the
// 8-bit ClientTag that is signed.
inline constexpr wchar_t ClientTagWide[] = L"desktop-app";

// The header values for one second, as UTF-16 text (the client value is the
// constant ClientTagWide). Throws std::runtime_error when signing fails.
struct SignedHeaderValues {
  std::wstring Timestamp;
  std::wstring Signature;
};
SignedHeaderValues MakeSignedHeaderValues(std::int64_t timestamp);

// The system wall clock in 100-nanosecond ticks since 1970 (negative before).
std::int64_t ReadUnixClockTicks() noexcept;

// The WebResourceRequested handler: signs the request at the current second.
// Always returns S_OK. A request whose signing fails goes on without any of the
// three headers, and the reason goes to the debugger output.
HRESULT OnWebResourceRequested(ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args);

// The handler's work for a given clock reading (ticks since 1970).
HRESULT SignWebResourceRequestAt(ICoreWebView2WebResourceRequestedEventArgs* args, std::int64_t unixTicks) noexcept;

}  // namespace quarvelin
