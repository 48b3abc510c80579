// Requests the browser paused for the host: their kind as a web resource
// context, and the header list they continue with. Plain data in and out.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "standin/page_engine.h"
#include "webview/webview_interfaces.h"

namespace quarvelin::standin {

// DevTools' Network.ResourceType ("Document", "Script", "Fetch", ...) as a
// resource context; OTHER for anything without one of its own.
COREWEBVIEW2_WEB_RESOURCE_CONTEXT ResourceContextOf(std::string_view resourceType);

// The browser's own headers (an object of name: value) with the host's set
// over them: a name the host set replaces the browser's value (names compare
// without regard to case), the rest are added in the order set. The result is
// DevTools' HeaderEntry array.
nlohmann::ordered_json ContinueHeaders(const nlohmann::ordered_json& browserHeaders, const HeaderList& set);

}  // namespace quarvelin::standin
