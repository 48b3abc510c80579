#include "host/navigation_rules.h"

#include "config/app_constants.h"

namespace quarvelin {

bool IsHomeUri(std::wstring_view uri) { return uri.substr(0, HomeUrl.size()) == HomeUrl; }

bool IsStartGameOrRetry(std::wstring_view message) { return message == StartGameMessage || message == RetryMessage; }

bool IsPageCommand(std::wstring_view message, std::wstring_view json) {
  if (!IsStartGameOrRetry(message)) return false;
  return json.size() == message.size() + 2 && json.front() == L'"' && json.back() == L'"' &&
         json.substr(1, message.size()) == message;
}

OwnPage OwnPageAfterNavigationStarting(OwnPage state, std::wstring_view uri) {
  if (state == OwnPage::Requested) return IsHomeUri(uri) ? OwnPage::Requested : OwnPage::Current;
  return OwnPage::None;
}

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
