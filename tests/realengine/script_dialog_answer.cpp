// Answers a script dialog the stand-in shows, as a player would: waits for the
// native message box (a dialog whose title ends in " says"), prints what it
// shows, presses one of its buttons and waits until it has gone. One JSON line
// on stdout.
//   script_dialog_answer.exe <wait ms> ok|cancel
// Exit code 0 when a dialog was found and closed, 1 otherwise.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <string>

#include "base/utf_conversion.h"

namespace {

constexpr wchar_t DialogClass[] = L"#32770";
constexpr wchar_t TitleEnd[] = L" says";
constexpr int MessageTextId = 0xFFFF;  // the message box's text
constexpr DWORD PollMs = 50;
constexpr DWORD GoneWaitMs = 5000;

std::wstring WindowText(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, static_cast<int>(std::size(text)));
  return text;
}

BOOL CALLBACK FindDialog(HWND window, LPARAM found) {
  wchar_t className[64] = {};
  GetClassNameW(window, className, static_cast<int>(std::size(className)));
  const std::wstring title = WindowText(window);
  const size_t endLength = std::wcslen(TitleEnd);
  if (IsWindowVisible(window) && std::wcscmp(className, DialogClass) == 0 && title.size() > endLength &&
      title.compare(title.size() - endLength, endLength, TitleEnd) == 0) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

HWND WaitForDialog(DWORD waitMs) {
  const ULONGLONG deadline = GetTickCount64() + waitMs;
  do {
    HWND found = nullptr;
    EnumWindows(&FindDialog, reinterpret_cast<LPARAM>(&found));
    if (found != nullptr) return found;
    Sleep(PollMs);
  } while (GetTickCount64() < deadline);
  return nullptr;
}

std::string Quoted(const std::wstring& text) {
  std::string out = "\"";
  for (const char c : quarvelin::WideToUtf8(text)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3 || (std::wcscmp(argv[2], L"ok") != 0 && std::wcscmp(argv[2], L"cancel") != 0)) {
    std::fputs("usage: script_dialog_answer <wait ms> ok|cancel\n", stderr);
    return 2;
  }
  const HWND dialog = WaitForDialog(static_cast<DWORD>(_wtoi(argv[1])));
  if (dialog == nullptr) {
    std::puts("{\"found\": false}");
    return 1;
  }
  const int button = std::wcscmp(argv[2], L"ok") == 0 ? IDOK : IDCANCEL;
  const HWND okButton = GetDlgItem(dialog, IDOK);
  const HWND cancelButton = GetDlgItem(dialog, IDCANCEL);
  const std::wstring title = WindowText(dialog);
  const std::wstring text = WindowText(GetDlgItem(dialog, MessageTextId));
  // A click on the button, as the player's would be.
  const HWND pressed = GetDlgItem(dialog, button);
  if (pressed != nullptr) PostMessageW(pressed, BM_CLICK, 0, 0);
  const ULONGLONG deadline = GetTickCount64() + GoneWaitMs;
  while (IsWindow(dialog) && GetTickCount64() < deadline) Sleep(PollMs);
  const bool gone = !IsWindow(dialog);
  std::printf("{\"found\": true, \"title\": %s, \"text\": %s, \"ok_button\": %s, \"cancel_button\": %s, "
              "\"pressed\": %s, \"gone\": %s}\n",
              Quoted(title).c_str(), Quoted(text).c_str(), okButton != nullptr ? "true" : "false",
              cancelButton != nullptr ? "true" : "false", pressed != nullptr ? "true" : "false",
              gone ? "true" : "false");
  return gone ? 0 : 1;
}
