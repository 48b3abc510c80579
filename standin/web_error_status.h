// Why a navigation failed, as the runtime reports it in NavigationCompleted:
// its web error statuses, with its numbers, and their names in the journal.
#pragma once

#include <array>
#include <cstddef>

namespace quarvelin::standin {

enum class WebErrorStatus : int {
  Unknown = 0,
  CertificateCommonNameIsIncorrect = 1,
  CertificateExpired = 2,
  ClientCertificateContainsErrors = 3,
  CertificateRevoked = 4,
  CertificateIsInvalid = 5,
  ServerUnreachable = 6,
  Timeout = 7,
  ErrorHttpInvalidServerResponse = 8,
  ConnectionAborted = 9,
  ConnectionReset = 10,
  Disconnected = 11,
  CannotConnect = 12,
  HostNameNotResolved = 13,
  OperationCanceled = 14,
  RedirectFailed = 15,
  UnexpectedError = 16,
};

// "host_name_not_resolved", ...; "unknown" for a number it does not know.
inline const char* WebErrorStatusName(WebErrorStatus status) {
  constexpr std::array<const char*, 17> names{
      "unknown",
      "certificate_common_name_is_incorrect",
      "certificate_expired",
      "client_certificate_contains_errors",
      "certificate_revoked",
      "certificate_is_invalid",
      "server_unreachable",
      "timeout",
      "error_http_invalid_server_response",
      "connection_aborted",
      "connection_reset",
      "disconnected",
      "cannot_connect",
      "host_name_not_resolved",
      "operation_canceled",
      "redirect_failed",
      "unexpected_error",
  };
  const auto index = static_cast<std::size_t>(status);
  return index < names.size() ? names[index] : names[0];
}

}  // namespace quarvelin::standin
