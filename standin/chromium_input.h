// Input typed and pointed in the stand-in's window, as DevTools input
// commands for the page: plain data in (a window message), a command out.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace quarvelin::standin {

struct InputCommand {
  std::string Method;  // Input.dispatchMouseEvent or Input.dispatchKeyEvent
  nlohmann::ordered_json Params;
};

// DevTools modifier bits: Alt 1, Ctrl 2, Meta 4, Shift 8.
struct KeyModifiers {
  bool Alt = false, ctrl = false, meta = false, shift = false;
  int Bits() const { return (Alt ? 1 : 0) | (ctrl ? 2 : 0) | (meta ? 4 : 0) | (shift ? 8 : 0); }
};

// The DOM key and code of a virtual key (e.g. VK_LEFT: "ArrowLeft",
// "ArrowLeft"; 'A' with shift: "A", "KeyA"); empty key when unknown.
struct DomKey {
  std::string Key;
  std::string Code;
};
DomKey DomKeyOf(WPARAM virtualKey, bool shift);

// The command for one mouse or keyboard message; nothing for other messages.
// client_point is the pointer in client coordinates (a wheel message's screen
// coordinates are converted by the caller).
std::optional<InputCommand> InputCommandFor(UINT message, WPARAM wparam, POINT clientPoint,
                                            KeyModifiers modifiers);

}  // namespace quarvelin::standin
