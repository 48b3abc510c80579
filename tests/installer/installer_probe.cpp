// Reads and drives the installer's wizard from outside, as a player would: it
// finds the top-level window whose title holds the given text, then
// runs commands on it and prints one JSON line per command.
//   window <title text> <timeout ms>     wait for the wizard
//   click <control id>                   press a button (1 Next/Install/Finish, 2 Cancel)
//   uncheck <text prefix>                clear the check box whose text starts so
//   wait-text <text> <timeout ms>        wait until a control's text contains it
//   texts                                every visible control's text
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// One visible child window as the probe saw it: its handle, the ID from GetDlgCtrlID, and its text
// at the moment of collection.
struct Control {
  HWND Window;
  int Id;
  std::wstring Text;
};

// Converts in two passes: the first call, given no buffer, returns the byte count, and the second
// fills a string of exactly that size. Because the length is passed explicitly, no terminator is
// written or counted. Empty input skips both calls.
std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                       nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

// Escaping byte by byte on the UTF-8 form works because multibyte sequences never contain the
// quote, backslash, CR or LF bytes.
std::string Json(const std::wstring& text) {
  std::string out = "\"";
  for (const char c : Utf8(text)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The buffer gets one extra slot for WM_GETTEXT's terminator. The resize to wcslen drops the
// unused tail when fewer characters were copied than the reported length: for example, length 10
// with 7 copied leaves 7.
std::wstring TextOf(HWND window) {
  const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::wcslen(text.c_str()));
  return text;
}

// EnumChildWindows callback that receives the vector through LPARAM; returning TRUE keeps the walk
// going over every descendant.
BOOL CALLBACK CollectControl(HWND window, LPARAM list) {
  if (IsWindowVisible(window))
    reinterpret_cast<std::vector<Control>*>(list)->push_back({window, GetDlgCtrlID(window), TextOf(window)});
  return TRUE;
}

std::vector<Control> Controls(HWND wizard) {
  std::vector<Control> controls;
  EnumChildWindows(wizard, CollectControl, reinterpret_cast<LPARAM>(&controls));
  return controls;
}

struct Search {
  std::wstring Text;
  HWND Found = nullptr;
};

// Returning FALSE stops EnumWindows at the first visible window whose title contains the text
// anywhere, so with several matches the first in enumeration order wins.
BOOL CALLBACK MatchTitle(HWND window, LPARAM search) {
  auto* s = reinterpret_cast<Search*>(search);
  if (IsWindowVisible(window) && TextOf(window).find(s->Text) != std::wstring::npos) {
    s->Found = window;
    return FALSE;
  }
  return TRUE;
}

// Searches before checking the clock, so a timeout of 0 still makes one pass. The unsigned
// subtraction keeps the elapsed time right across a GetTickCount wrap.
HWND WaitForWizard(const std::wstring& text, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    Search search{text};
    EnumWindows(MatchTitle, reinterpret_cast<LPARAM>(&search));
    if (search.Found != nullptr) return search.Found;
    if (GetTickCount() - start > timeoutMs) return nullptr;
    Sleep(50);
  }
}

}  // namespace

// Commands run left to right over one shared wizard handle. Exit code 2 means no wizard; 1 means
// an unknown command or one missing its arguments, so "click" as the last word falls to the
// unknown branch; 0 means every command ran.
int wmain(int argc, wchar_t** argv) {
  HWND wizard = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::wstring command = argv[i];
    if (command == L"window" && i + 2 < argc) {
      const std::wstring title = argv[++i];
      wizard = WaitForWizard(title, static_cast<DWORD>(_wtoi(argv[++i])));
      std::printf("{\"command\":\"window\",\"found\":%s}\n", wizard ? "true" : "false");
      std::fflush(stdout);
      if (wizard == nullptr) return 2;
    } else if (wizard == nullptr) {
      std::printf("{\"command\":%s,\"error\":\"no wizard\"}\n", Json(command).c_str());
      return 2;
    } else if (command == L"click" && i + 1 < argc) {
      const int id = _wtoi(argv[++i]);
      // GetDlgItem looks only among the wizard's direct children; found says whether the ID
      // exists, not whether the click had any effect.
      HWND button = GetDlgItem(wizard, id);
      if (button != nullptr) SendMessageW(button, BM_CLICK, 0, 0);
      std::printf("{\"command\":\"click\",\"id\":%d,\"found\":%s}\n", id, button ? "true" : "false");
    } else if (command == L"uncheck" && i + 1 < argc) {
      const std::wstring prefix = argv[++i];
      bool found = false;
      for (const Control& control : Controls(wizard)) {
        // rfind at position 0 is a starts-with test, and every matching box is cleared, not just
        // the first.
        if (control.Text.rfind(prefix, 0) == 0) {
          SendMessageW(control.Window, BM_SETCHECK, BST_UNCHECKED, 0);
          found = true;
        }
      }
      std::printf("{\"command\":\"uncheck\",\"found\":%s}\n", found ? "true" : "false");
    } else if (command == L"wait-text" && i + 2 < argc) {
      const std::wstring wanted = argv[++i];
      const DWORD timeoutMs = static_cast<DWORD>(_wtoi(argv[++i]));
      const DWORD start = GetTickCount();
      bool found = false;
      // The condition allows one pass even with timeout 0; each pass re-collects the controls, so
      // text that appears later is seen.
      while (!found && GetTickCount() - start <= timeoutMs) {
        for (const Control& control : Controls(wizard)) found = found || control.Text.find(wanted) != std::wstring::npos;
        if (!found) Sleep(50);
      }
      std::printf("{\"command\":\"wait-text\",\"found\":%s}\n", found ? "true" : "false");
    } else if (command == L"texts") {
      std::string line = "{\"command\":\"texts\",\"texts\":[";
      bool first = true;
      for (const Control& control : Controls(wizard)) {
        if (control.Text.empty()) continue;
        line += first ? "" : ",";
        line += Json(control.Text);
        first = false;
      }
      std::printf("%s]}\n", line.c_str());
    } else {
      std::printf("{\"command\":%s,\"error\":\"unknown command\"}\n", Json(command).c_str());
      return 1;
    }
    // Flushes after each command so a process reading the pipe gets each line as soon as it is
    // printed.
    std::fflush(stdout);
  }
  return 0;
}
