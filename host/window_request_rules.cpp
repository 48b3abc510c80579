#include "host/window_request_rules.h"

#include <cwctype>

namespace quarvelin {

bool IsFullScreen(FullScreenState state) { return state.ByPage || state.ByKey; }

FullScreenState OnPageFullScreenChanged(FullScreenState state, bool containsFullScreenElement) {
  state.ByPage = containsFullScreenElement;
  return state;
}

FullScreenState OnFullScreenKey(FullScreenState state) {
  if (IsFullScreen(state)) return FullScreenState{};
  state.ByKey = true;
  return state;
}

LONG_PTR BorderlessStyle(LONG_PTR style) {
  return style & ~static_cast<LONG_PTR>(WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
}

AcceleratorKeyAction DecideOnAcceleratorKey(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtualKey, INT keyEventLParam) {
  const bool fullScreenKey = (kind == COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN && virtualKey == VK_F11) ||
                             (kind == COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN && virtualKey == VK_RETURN);
  if (!fullScreenKey) return AcceleratorKeyAction::PassOn;
  // Bit 30 of a key-down's lParam: the key was already down (auto-repeat).
  const bool repeat = (static_cast<unsigned>(keyEventLParam) & (1u << 30)) != 0;
  return repeat ? AcceleratorKeyAction::Swallow : AcceleratorKeyAction::Toggle;
}

namespace {

bool EqualsIgnoringCase(std::wstring_view text, std::wstring_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (std::towlower(text[i]) != lower[i]) return false;
  }
  return true;
}

}  // namespace

NewWindowAction DecideOnNewWindow(std::wstring_view uri) {
  const std::size_t colon = uri.find(L':');
  if (colon == std::wstring_view::npos) return NewWindowAction::Refuse;
  const std::wstring_view scheme = uri.substr(0, colon);
  if (!EqualsIgnoringCase(scheme, L"http") && !EqualsIgnoringCase(scheme, L"https")) return NewWindowAction::Refuse;
  // A web address names a host; "http:foo" or "https:///x" is nothing the
  // browser could open.
  const std::wstring_view rest = uri.substr(colon + 1);
  if (rest.size() < 3 || rest.substr(0, 2) != L"//" || rest[2] == L'/') return NewWindowAction::Refuse;
  // A control character (a line break in particular) has no place in an
  // address handed to another program.
  for (const wchar_t c : uri) {
    if (c < 0x20 || c == 0x7f) return NewWindowAction::Refuse;
  }
  return NewWindowAction::OpenInBrowser;
}

}  // namespace quarvelin
