#include "host/navigation_rules.h"

#include "config/app_constants.h"

namespace quarvelin {

bool IsHomeUri(std::wstring_view uri) { return uri.substr(0, HomeUrl.size()) == HomeUrl; }

bool IsStartGameOrRetry(std::wstring_view message) { return message == StartGameMessage || message == RetryMessage; }

CompletionAction DecideOnNavigationCompleted(const CompletionInput& input) {
  CompletionAction action;
  if (input.PendingHomeNavigations > 0) {
    action.PendingHomeNavigations = input.PendingHomeNavigations - 1;
    if (action.PendingHomeNavigations > 0) return action;
    action.HideOverlay = true;
    action.ShowErrorPage = !input.IsSuccess;
    return action;
  }
  if (!input.IsHomeNavigation) return action;
  action.HideOverlay = true;
  action.ShowErrorPage = !input.IsSuccess;
  return action;
}

}  // namespace quarvelin
