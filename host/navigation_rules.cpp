/*
 * Pure rules for the navigation handlers, which pass in the shell's state and apply what comes
 * back. IsHomeUri is a plain prefix test, while OriginOf reduces an http(s) URI to a lower-case
 * scheme and host with a non-default port, so IsHomeOrigin can compare a message's source against
 * HomeUrl exactly. Page commands must agree in their string and JSON forms. The completion and
 * process-failure deciders map events to actions.
 */
#include "host/navigation_rules.h"

#include "config/app_constants.h"

namespace quarvelin {

// substr clamps, so a URI shorter than HomeUrl is compared whole and never matches.
bool IsHomeUri(std::wstring_view uri) { return uri.substr(0, HomeUrl.size()) == HomeUrl; }

namespace {

constexpr std::wstring_view HttpsScheme = L"https";
constexpr std::wstring_view HttpScheme = L"http";
constexpr unsigned long HttpsDefaultPort = 443;
constexpr unsigned long HttpDefaultPort = 80;
constexpr unsigned long HighestPort = 65535;

std::wstring LowerAscii(std::wstring_view text) {
  std::wstring lower(text);
  for (wchar_t& c : lower) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return lower;
}

}  // namespace

std::wstring OriginOf(std::wstring_view uri) {
  const std::size_t colon = uri.find(L':');
  if (colon == std::wstring_view::npos) return {};
  const std::wstring scheme = LowerAscii(uri.substr(0, colon));
  if (scheme != HttpsScheme && scheme != HttpScheme) return {};
  std::wstring_view rest = uri.substr(colon + 1);
  if (rest.substr(0, 2) != L"//") return {};
  rest.remove_prefix(2);
  // A browser reads a backslash in an http(s) authority as the path's start.
  std::wstring_view authority = rest.substr(0, rest.find_first_of(L"/\\?#"));
  // rfind drops user information up to the last '@', even if it contains '@' itself.
  if (const std::size_t at = authority.rfind(L'@'); at != std::wstring_view::npos) authority.remove_prefix(at + 1);
  std::wstring_view host = authority;
  std::wstring_view port;
  const std::size_t bracket = authority.rfind(L']');
  const std::size_t portColon = authority.rfind(L':');
  // A colon inside an IPv6 literal's brackets is not a port separator. "[::1]:8080" splits into
  // "[::1]" and "8080"; for "[::1]" the last colon precedes ']', so no port is taken.
  if (portColon != std::wstring_view::npos && (bracket == std::wstring_view::npos || portColon > bracket)) {
    host = authority.substr(0, portColon);
    port = authority.substr(portColon + 1);
  }
  if (host.empty()) return {};
  const unsigned long defaultPort = scheme == HttpsScheme ? HttpsDefaultPort : HttpDefaultPort;
  unsigned long number = defaultPort;  // "host:" is the default port, as a browser reads it
  if (!port.empty()) {
    number = 0;
    for (const wchar_t c : port) {
      if (c < L'0' || c > L'9') return {};
      number = number * 10 + static_cast<unsigned long>(c - L'0');
      // Checking after each digit keeps the number at most 65535 before the next multiply, so
      // "65536" fails without overflow; "0443" reads as 443.
      if (number > HighestPort) return {};
    }
  }
  std::wstring origin = scheme + L"://" + LowerAscii(host);
  if (number != defaultPort) origin += L":" + std::to_wstring(number);
  return origin;
}

bool IsHomeOrigin(std::wstring_view uri) {
  const std::wstring origin = OriginOf(uri);
  // An unparsable URI never counts as home; a match also requires HomeUrl itself to be a bare
  // origin.
  return !origin.empty() && origin == HomeUrl;
}

bool IsStartGameOrRetry(std::wstring_view message) { return message == StartGameMessage || message == RetryMessage; }

bool IsPageCommand(std::wstring_view message, std::wstring_view json) {
  if (!IsStartGameOrRetry(message)) return false;
  // The size check runs first and guarantees at least two characters for front and back: "retry"
  // needs the seven-character JSON text "retry" in quotes.
  return json.size() == message.size() + 2 && json.front() == L'"' && json.back() == L'"' &&
         json.substr(1, message.size()) == message;
}

OwnPage OwnPageAfterNavigationStarting(OwnPage state, std::wstring_view uri) {
  // While requested, home starts keep the request pending; any other start makes the page current.
  // Any start from Current or None yields None.
  if (state == OwnPage::Requested) return IsHomeUri(uri) ? OwnPage::Requested : OwnPage::Current;
  return OwnPage::None;
}

CompletionAction DecideOnNavigationCompleted(const CompletionInput& input) {
  CompletionAction action;
  // With two pending, the first completion leaves one and does nothing; the second hides the
  // overlay.
  if (input.PendingHomeNavigations > 0) {
    action.PendingHomeNavigations = input.PendingHomeNavigations - 1;
    if (action.PendingHomeNavigations > 0) return action;
    action.HideOverlay = true;
    action.ShowErrorPage = !input.IsSuccess;
    return action;
  }
  if (input.IsHomeNavigation) {
    action.HideOverlay = true;
    action.ShowErrorPage = !input.IsSuccess;
    return action;
  }
  if (input.IsSuccess || input.IsCanceled || input.IsOwnPage) return action;
  action.HideOverlay = true;
  action.ShowErrorPage = true;
  return action;
}

ProcessFailureAction DecideOnProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      return ProcessFailureAction::RestartWebView;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
    case COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED:
      return ProcessFailureAction::ShowErrorPage;
    // Unknown kinds, such as the handler's fallback value, only get noted.
    default:
      return ProcessFailureAction::NoteOnly;
  }
}

}  // namespace quarvelin
