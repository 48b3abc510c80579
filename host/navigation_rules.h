// The screen state machine's rules, as plain data in and out.
#pragma once

#include <string>
#include <string_view>

#include "state/shell_state.h"

namespace quarvelin {

// A plain, case-sensitive prefix test against HomeUrl: any text that begins
// with HomeUrl's characters counts, whatever follows them.
bool IsHomeUri(std::wstring_view uri);

// The origin of an http or https URI in the form HomeUrl is built in (the
// form a browser requests): scheme and host in lower case, the scheme's default
// port left out, a port written as a plain number; no user information, path,
// query or fragment. Empty for anything else (about:blank, data:, no host, a
// port that is not a number).
std::wstring OriginOf(std::wstring_view uri);

// Whether the URI is on exactly HomeUrl's origin: the same scheme, host and
// port once both are in that form. Unlike IsHomeUri, a host that merely
// begins with HomeUrl's host is another origin.
bool IsHomeOrigin(std::wstring_view uri);

// Exactly "startGame" or "retry", whole string, case-sensitive.
bool IsStartGameOrRetry(std::wstring_view message);

// A page message that is a command: its string form is exactly "startGame"
// or "retry" and its JSON form is that same string quoted. The string form
// ends at the first NUL, so only the JSON form shows text hidden after one.
bool IsPageCommand(std::wstring_view message, std::wstring_view json);

// The shell's own page after a navigation start. The first start after the
// shell handed its page to NavigateToString is that page's (a runtime reports
// it as about:blank, never under HomeUrl); any start while the page is
// current replaces it, so its commands no longer count.
OwnPage OwnPageAfterNavigationStarting(OwnPage state, std::wstring_view uri);

struct CompletionInput {
  bool IsSuccess = false;
  bool IsHomeNavigation = false;     // the latest navigation start was under HomeUrl
  int PendingHomeNavigations = 0;    // started under the overlay, not yet completed
  bool IsCanceled = false;           // the runtime cancelled it (superseded or stopped)
  bool IsOwnPage = false;            // the shell's own page was the latest to start
};

struct CompletionAction {
  bool HideOverlay = false;
  bool ShowErrorPage = false;
  int PendingHomeNavigations = 0;    // the count after this completion
  friend bool operator==(const CompletionAction&, const CompletionAction&) = default;
};

// What a completed top-level navigation does.
//  - While home navigations started under the overlay are outstanding, the
//    completion belongs to the oldest of them (the runtime completes a
//    superseded navigation before the one that replaced it). If newer ones are
//    still outstanding it was superseded: nothing is shown, the newest decides.
//    If it was the last, the overlay comes down whatever its final URI (a
//    redirect away from HomeUrl included), and a failure shows the error page.
//  - Otherwise: a navigation under HomeUrl hides the overlay and, on failure,
//    shows the error page. A navigation elsewhere that failed (the game sent
//    the page to a host that cannot be reached) shows the error page too, since
//    the runtime's own error page has no way back to the game; one that
//    succeeded, was cancelled, or was the shell's own page changes nothing.
CompletionAction DecideOnNavigationCompleted(const CompletionInput& input);

// What the shell does when one of the web view's processes failed.
enum class ProcessFailureAction {
  ShowErrorPage,   // the page is dead: the error page, whose button goes home
  RestartWebView,  // the web view is gone: bring up a new one, then go home
  NoteOnly,        // the runtime brings the process back by itself
};
ProcessFailureAction DecideOnProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind);

}  // namespace quarvelin
