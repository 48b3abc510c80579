/*
 * Turns one Win32 window message into one DevTools Input command, or into nothing. InputCommandFor
 * switches on the message. Mouse messages go through Mouse, which builds Input.dispatchMouseEvent
 * parameters from the button bits that ButtonsHeld reads out of wparam. Key messages take their
 * key and code from DomKeyOf. WM_CHAR turns its UTF-16 unit into UTF-8 text. No state is kept
 * between calls.
 */
#include "standin/chromium_input.h"

#include <cstdio>

namespace quarvelin::standin {

namespace {

using Json = nlohmann::ordered_json;

struct NamedKey {
  WPARAM VirtualKey;
  const char* Key;
  const char* Code;
};

// DomKeyOf searches this table before the letter and digit ranges, so a listed key wins; Shift,
// Control and Alt always report the left-side codes.
constexpr NamedKey NamedKeys[] = {
    {VK_LEFT, "ArrowLeft", "ArrowLeft"}, {VK_RIGHT, "ArrowRight", "ArrowRight"},
    {VK_UP, "ArrowUp", "ArrowUp"},       {VK_DOWN, "ArrowDown", "ArrowDown"},
    {VK_RETURN, "Enter", "Enter"},       {VK_ESCAPE, "Escape", "Escape"},
    {VK_SPACE, " ", "Space"},            {VK_TAB, "Tab", "Tab"},
    {VK_BACK, "Backspace", "Backspace"}, {VK_DELETE, "Delete", "Delete"},
    {VK_HOME, "Home", "Home"},           {VK_END, "End", "End"},
    {VK_PRIOR, "PageUp", "PageUp"},      {VK_NEXT, "PageDown", "PageDown"},
    {VK_SHIFT, "Shift", "ShiftLeft"},    {VK_CONTROL, "Control", "ControlLeft"},
    {VK_MENU, "Alt", "AltLeft"},         {VK_F5, "F5", "F5"},
    {VK_F12, "F12", "F12"},
};

// Buttons held, as DevTools counts them: left 1, right 2, middle 4.
int ButtonsHeld(WPARAM wparam) {
  // Example: left and middle held gives 1|4 = 5.
  return ((wparam & MK_LBUTTON) != 0 ? 1 : 0) | ((wparam & MK_RBUTTON) != 0 ? 2 : 0) |
         ((wparam & MK_MBUTTON) != 0 ? 4 : 0);
}

// Priority is left, then right, then middle: held 6 (right and middle) gives "right", and 0 gives
// "none".
const char* FirstButton(int held) {
  if ((held & 1) != 0) return "left";
  if ((held & 2) != 0) return "right";
  if ((held & 4) != 0) return "middle";
  return "none";
}

InputCommand Mouse(const char* type, POINT point, const char* button, int buttons, int modifiers) {
  Json params = {{"type", type}, {"x", point.x}, {"y", point.y}, {"modifiers", modifiers},
                 {"button", button}, {"buttons", buttons}};
  // Presses, releases and wheel events all carry clickCount 1, so each press and release pair
  // reads as a single click.
  if (std::string(type) != "mouseMoved") params["clickCount"] = 1;
  return InputCommand{"Input.dispatchMouseEvent", std::move(params)};
}

}  // namespace

// Lookup order is the named table, then uppercase letters, then digits; anything else gives an
// empty DomKey, and the key message then goes out without key and code.
DomKey DomKeyOf(WPARAM virtualKey, bool shift) {
  for (const NamedKey& named : NamedKeys) {
    if (named.VirtualKey == virtualKey) return DomKey{named.Key, named.Code};
  }
  if (virtualKey >= 'A' && virtualKey <= 'Z') {
    // Letter virtual keys are uppercase ASCII, so without shift 'A' (65) becomes 65 - 65 + 97 =
    // 'a', while the code stays "KeyA".
    const char letter = static_cast<char>(shift ? virtualKey : virtualKey - 'A' + 'a');
    return DomKey{std::string(1, letter), std::string("Key") + static_cast<char>(virtualKey)};
  }
  if (virtualKey >= '0' && virtualKey <= '9') {
    // Shift is not consulted here: '7' gives "7" and "Digit7".
    return DomKey{std::string(1, static_cast<char>(virtualKey)), std::string("Digit") + static_cast<char>(virtualKey)};
  }
  return DomKey{};
}

std::optional<InputCommand> InputCommandFor(UINT message, WPARAM wparam, POINT point, KeyModifiers modifiers) {
  // Ctrl plus Shift, for example, gives 2|8 = 10, and every command below carries it.
  const int bits = modifiers.Bits();
  switch (message) {
    case WM_MOUSEMOVE: {
      const int held = ButtonsHeld(wparam);
      return Mouse("mouseMoved", point, FirstButton(held), held, bits);
    }
    // The button name comes from the message itself, while buttons reflects the key state that
    // wparam reports with it.
    case WM_LBUTTONDOWN: return Mouse("mousePressed", point, "left", ButtonsHeld(wparam), bits);
    case WM_LBUTTONUP: return Mouse("mouseReleased", point, "left", ButtonsHeld(wparam), bits);
    case WM_RBUTTONDOWN: return Mouse("mousePressed", point, "right", ButtonsHeld(wparam), bits);
    case WM_RBUTTONUP: return Mouse("mouseReleased", point, "right", ButtonsHeld(wparam), bits);
    case WM_MBUTTONDOWN: return Mouse("mousePressed", point, "middle", ButtonsHeld(wparam), bits);
    case WM_MBUTTONUP: return Mouse("mouseReleased", point, "middle", ButtonsHeld(wparam), bits);
    case WM_MOUSEWHEEL: {
      // A wheel message packs key state in the low word and delta in the high word, so the key
      // state is pulled out before the buttons are counted.
      InputCommand command = Mouse("mouseWheel", point, "none", ButtonsHeld(GET_KEYSTATE_WPARAM(wparam)), bits);
      // One notch (120) scrolls about 100 pixels; wheel forward scrolls up.
      command.Params["deltaX"] = 0;
      // Integer division truncates toward zero: a fine-grained delta of 1 gives -100/120 = 0.
      command.Params["deltaY"] = -GET_WHEEL_DELTA_WPARAM(wparam) * 100 / WHEEL_DELTA;
      return command;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      // The system variants, sent while Alt is involved, differ from the plain ones only in name;
      // down versus up is the one distinction kept.
      const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
      const DomKey key = DomKeyOf(wparam, modifiers.shift);
      // rawKeyDown carries no text; typed text arrives separately through WM_CHAR, so a printable
      // keystroke yields key down, char and key up.
      Json params = {{"type", down ? "rawKeyDown" : "keyUp"},
                     {"modifiers", bits},
                     {"windowsVirtualKeyCode", static_cast<int>(wparam)},
                     {"nativeVirtualKeyCode", static_cast<int>(wparam)}};
      if (!key.Key.empty()) {
        params["key"] = key.Key;
        params["code"] = key.Code;
      }
      return InputCommand{"Input.dispatchKeyEvent", std::move(params)};
    }
    case WM_CHAR: {
      const wchar_t unit = static_cast<wchar_t>(wparam);
      if (unit < 0x20 && unit != L'\r') return std::nullopt;  // control characters travel as their keys
      // UTF-8 for one UTF-16 unit is at most three bytes, so eight always fits; a failed
      // conversion returns 0 and produces no command.
      char utf8[8] = {};
      const int length = WideCharToMultiByte(CP_UTF8, 0, &unit, 1, utf8, sizeof utf8, nullptr, nullptr);
      if (length <= 0) return std::nullopt;
      const std::string text(utf8, static_cast<std::size_t>(length));
      return InputCommand{"Input.dispatchKeyEvent",
                          Json{{"type", "char"}, {"modifiers", bits}, {"text", text}, {"unmodifiedText", text}}};
    }
    default: return std::nullopt;
  }
}

}  // namespace quarvelin::standin
