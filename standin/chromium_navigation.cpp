/*
 * Translates what the browser reports into the runtime's terms. A net error string has its prefix
 * stripped and is looked up in a fixed table to get a WebErrorStatus. A navigation type decides
 * whether a new document loads. A script dialog's type, message and page URL become a MessageBoxW
 * title, text and style. The functions are independent and keep no state.
 */
#include "standin/chromium_navigation.h"

#include <array>
#include <utility>

namespace quarvelin::standin {

namespace {

constexpr std::string_view NetErrorPrefix = "net::ERR_";
// Checked only after the table, so certificate errors listed there keep their own status and only
// the remaining CERT_ names become CertificateIsInvalid.
constexpr std::string_view CertificateErrorPrefix = "CERT_";

// The runtime's statuses for the browser's errors; certificate errors not
// named here count as an invalid certificate.
constexpr std::array<std::pair<std::string_view, WebErrorStatus>, 28> NetErrors{{
    {"NAME_NOT_RESOLVED", WebErrorStatus::HostNameNotResolved},
    {"NAME_RESOLUTION_FAILED", WebErrorStatus::HostNameNotResolved},
    {"CONNECTION_REFUSED", WebErrorStatus::CannotConnect},
    {"CONNECTION_FAILED", WebErrorStatus::CannotConnect},
    {"UNSAFE_PORT", WebErrorStatus::CannotConnect},
    {"ADDRESS_UNREACHABLE", WebErrorStatus::ServerUnreachable},
    {"ADDRESS_INVALID", WebErrorStatus::ServerUnreachable},
    {"INTERNET_DISCONNECTED", WebErrorStatus::Disconnected},
    {"NETWORK_CHANGED", WebErrorStatus::Disconnected},
    {"CONNECTION_RESET", WebErrorStatus::ConnectionReset},
    {"CONNECTION_ABORTED", WebErrorStatus::ConnectionAborted},
    {"CONNECTION_CLOSED", WebErrorStatus::ConnectionAborted},
    {"EMPTY_RESPONSE", WebErrorStatus::ConnectionAborted},
    {"TIMED_OUT", WebErrorStatus::Timeout},
    {"CONNECTION_TIMED_OUT", WebErrorStatus::Timeout},
    {"ABORTED", WebErrorStatus::OperationCanceled},
    {"TOO_MANY_REDIRECTS", WebErrorStatus::RedirectFailed},
    {"UNSAFE_REDIRECT", WebErrorStatus::RedirectFailed},
    {"INVALID_REDIRECT", WebErrorStatus::RedirectFailed},
    {"INVALID_RESPONSE", WebErrorStatus::ErrorHttpInvalidServerResponse},
    {"INVALID_HTTP_RESPONSE", WebErrorStatus::ErrorHttpInvalidServerResponse},
    {"RESPONSE_HEADERS_TRUNCATED", WebErrorStatus::ErrorHttpInvalidServerResponse},
    {"UNEXPECTED", WebErrorStatus::UnexpectedError},
    {"BAD_SSL_CLIENT_AUTH_CERT", WebErrorStatus::ClientCertificateContainsErrors},
    {"SSL_CLIENT_AUTH_CERT_NEEDED", WebErrorStatus::ClientCertificateContainsErrors},
    {"CERT_COMMON_NAME_INVALID", WebErrorStatus::CertificateCommonNameIsIncorrect},
    {"CERT_DATE_INVALID", WebErrorStatus::CertificateExpired},
    {"CERT_REVOKED", WebErrorStatus::CertificateRevoked},
}};

// The host of an http(s) URL, or empty.
std::wstring HostOf(const std::wstring& url) {
  const size_t scheme = url.find(L"://");
  // Needs both "://" and a leading "http", so https passes while about: and file: URLs give an
  // empty host.
  if (scheme == std::wstring::npos || url.compare(0, 4, L"http") != 0) return {};
  const size_t start = scheme + 3;
  const size_t end = url.find_first_of(L"/?#", start);
  return url.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

}  // namespace

WebErrorStatus WebErrorStatusOf(std::string_view netError) {
  // "net::ERR_TIMED_OUT" leaves "TIMED_OUT", which maps to Timeout; text shorter than the prefix
  // simply fails the comparison.
  if (netError.substr(0, NetErrorPrefix.size()) != NetErrorPrefix) return WebErrorStatus::Unknown;
  const std::string_view name = netError.substr(NetErrorPrefix.size());
  for (const auto& [known, status] : NetErrors) {
    if (name == known) return status;
  }
  if (name.substr(0, CertificateErrorPrefix.size()) == CertificateErrorPrefix) {
    return WebErrorStatus::CertificateIsInvalid;
  }
  return WebErrorStatus::Unknown;
}

bool LoadsAnotherDocument(std::string_view navigationType) {
  // Any other value, including an empty or unfamiliar one, counts as loading another document.
  return navigationType != "sameDocument" && navigationType != "historySameDocument";
}

DialogLook DialogLookOf(std::string_view type, const std::wstring& message, const std::wstring& url) {
  DialogLook look;
  const std::wstring host = HostOf(url);
  look.Title = host.empty() ? L"This page says" : host + L" says";
  look.Text = message;
  if (type == "alert") {
    look.Style = MB_OK | MB_ICONINFORMATION;
  } else if (type == "beforeunload") {
    // beforeunload replaces both the page's title and its message with fixed text.
    look.Title = L"Leave this page?";
    look.Text = L"Changes you made may not be saved.";
    look.Style = MB_OKCANCEL | MB_ICONWARNING;
  } else {
    // confirm, prompt and any unrecognized type get OK and Cancel with a question icon; no text
    // field is offered for prompt.
    look.Style = MB_OKCANCEL | MB_ICONQUESTION;
  }
  return look;
}

// Cancel, closing the box, or any other result declines the dialog.
bool DialogAccepted(int messageBoxResult) { return messageBoxResult == IDOK || messageBoxResult == IDYES; }

}  // namespace quarvelin::standin
