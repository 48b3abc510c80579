// Input typed and pointed in the stand-in's window, as DevTools input
// commands for the page: plain data in (a window message), a command out.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace quarvelin::standin {

struct InputCommand {
  std::string method;  // Input.dispatchMouseEvent or Input.dispatchKeyEvent
  nlohmann::ordered_json params;
};

// DevTools modifier bits: Alt 1, Ctrl 2, Meta 4, Shift 8.
struct KeyModifiers {
  bool alt = false, ctrl = false, meta = false, shift = false;
  int Bits() const { return (alt ? 1 : 0) | (ctrl ? 2 : 0) | (meta ? 4 : 0) | (shift ? 8 : 0); }
};

// The DOM key and code of a virtual key (e.g. VK_LEFT: "ArrowLeft",
// "ArrowLeft"; 'A' with shift: "A", "KeyA"); empty key when unknown.
struct DomKey {
  std::string key;
  std::string code;
};
DomKey DomKeyOf(WPARAM virtual_key, bool shift);

// The command for one mouse or keyboard message; nothing for other messages.
// client_point is the pointer in client coordinates (a wheel message's screen
// coordinates are converted by the caller).
std::optional<InputCommand> InputCommandFor(UINT message, WPARAM wparam, POINT client_point,
                                            KeyModifiers modifiers);

}  // namespace quarvelin::standin
