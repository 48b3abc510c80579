/*
 * Converts data about requests the browser paused into the web view's terms. ResourceContextOf
 * looks a DevTools resource type up in a fixed table. ContinueHeaders walks the browser's headers
 * in order and gives each the host's value when a name matches without regard to case. It then
 * appends the host headers that matched nothing, in the order they were set.
 */
#include "standin/chromium_requests.h"

#include <windows.h>

#include "base/utf_conversion.h"

namespace quarvelin::standin {

namespace {

struct ContextName {
  const char* Type;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT Context;
};

// Names compare with exact case here, so "document" falls through to OTHER.
constexpr ContextName Contexts[] = {
    {"Document", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT},
    {"Stylesheet", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_STYLESHEET},
    {"Image", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE},
    {"Media", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MEDIA},
    {"Font", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FONT},
    {"Script", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT},
    {"XHR", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_XML_HTTP_REQUEST},
    {"Fetch", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH},
    {"TextTrack", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_TEXT_TRACK},
    {"EventSource", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_EVENT_SOURCE},
    {"WebSocket", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_WEBSOCKET},
    {"Manifest", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MANIFEST},
    {"SignedExchange", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SIGNED_EXCHANGE},
    {"Ping", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_PING},
    {"CSPViolationReport", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_CSP_VIOLATION_REPORT},
};

// Case folding covers ASCII letters only; every other byte must match exactly, and different
// lengths never match.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

}  // namespace

COREWEBVIEW2_WEB_RESOURCE_CONTEXT ResourceContextOf(std::string_view resourceType) {
  for (const ContextName& entry : Contexts) {
    if (resourceType == entry.Type) return entry.Context;
  }
  return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER;
}

nlohmann::ordered_json ContinueHeaders(const nlohmann::ordered_json& browserHeaders, const HeaderList& set) {
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  // Records which host entries were consumed, so each is applied once and only the leftovers are
  // appended at the end.
  std::vector<bool> used(set.size(), false);
  // A non-object, such as null or an array, contributes no browser headers, and the result is just
  // the host's set.
  if (browserHeaders.is_object()) {
    for (const auto& [name, value] : browserHeaders.items()) {
      // Non-string values keep their JSON text: the number 5 becomes "5".
      std::string chosen = value.is_string() ? value.get<std::string>() : value.dump();
      for (std::size_t i = 0; i < set.size(); ++i) {
        // When the host set one name twice, both entries match and are consumed, and the later
        // one's value wins.
        if (!used[i] && SameName(name, WideToUtf8(set[i].first))) {
          chosen = WideToUtf8(set[i].second);
          used[i] = true;
        }
      }
      entries.push_back({{"name", name}, {"value", chosen}});
    }
  }
  for (std::size_t i = 0; i < set.size(); ++i) {
    if (!used[i]) entries.push_back({{"name", WideToUtf8(set[i].first)}, {"value", WideToUtf8(set[i].second)}});
  }
  return entries;
}

}  // namespace quarvelin::standin
