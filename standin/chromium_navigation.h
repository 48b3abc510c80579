// How the browser's navigations and script dialogs read as the runtime's:
// which navigations of the main frame the host hears of, the web error status
// of a failed load, and the native dialog a script's alert() or confirm()
// shows. Plain data in and out.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "standin/web_error_status.h"

namespace quarvelin::standin {

// The browser's network error text ("net::ERR_NAME_NOT_RESOLVED") as the
// status the runtime reports for it; Unknown for one it has no status for.
WebErrorStatus WebErrorStatusOf(std::string_view netError);

// Whether a navigation of the main frame (DevTools' navigationType) loads
// another document. The runtime raises NavigationStarting for those only: a
// fragment or history change within the document raises none.
bool LoadsAnotherDocument(std::string_view navigationType);

// A script dialog as the native message box shows it.
struct DialogLook {
  std::wstring Title;
  std::wstring Text;
  UINT Style = 0;  // MessageBoxW's buttons and icon
};

// DevTools' dialog type (alert, confirm, prompt, beforeunload), its message
// and the URL of the page that opened it. The title names the page's host as
// a browser's own dialog does; alert() has one button, the others two.
DialogLook DialogLookOf(std::string_view type, const std::wstring& message, const std::wstring& url);
// Whether the player's button (MessageBoxW's result) accepts the dialog.
bool DialogAccepted(int messageBoxResult);

}  // namespace quarvelin::standin
