// The decisions on full screen and new windows, as plain data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/window_request_rules.h"

namespace quarvelin {
namespace {

// A sequence of events ('E': the page enters full screen, 'L': it leaves, 'K':
// F11 or Alt+Enter) and whether the window is full screen after each.
struct FullScreenCase {
  const char* name;
  // Each character is 'E', 'L' or 'K'; any other character changes no state but still adds a digit
  // to the result.
  std::string events;
  std::string fullAfterEach;  // '1' full screen, '0' not
};

void PrintTo(const FullScreenCase& c, std::ostream* out) { *out << c.name; }

class FullScreenSequence : public ::testing::TestWithParam<FullScreenCase> {};

// FullScreenState is a value: each rule takes the current state and returns the next, and the loop
// folds the events through them, starting from a default state that is not full screen.
TEST_P(FullScreenSequence, TheWindowIsFullScreenExactlyWhenTheRulesSay) {
  FullScreenState state;
  std::string seen;
  for (const char event : GetParam().events) {
    if (event == 'E') state = OnPageFullScreenChanged(state, true);
    if (event == 'L') state = OnPageFullScreenChanged(state, false);
    if (event == 'K') state = OnFullScreenKey(state);
    // One digit is added per event, so fullAfterEach must be exactly as long as events.
    seen += IsFullScreen(state) ? '1' : '0';
  }
  EXPECT_EQ(seen, GetParam().fullAfterEach);
}

// Traces: "EKL" gives 100 because the key leaves the page's full screen and the page's later leave
// finds nothing to undo; "KEL" gives 111 because full screen the key entered outlasts the page's
// leave; "EKK" gives 101 because a key after that leave enters again even though the page still
// holds its element; "EKLE" ends 1 because a fresh page request enters again.
INSTANTIATE_TEST_SUITE_P(
    Table, FullScreenSequence,
    ::testing::Values(FullScreenCase{"PageEntersAndLeaves", "EL", "10"},
                      FullScreenCase{"KeyTwice", "KK", "10"},
                      FullScreenCase{"KeyLeavesThePagesFullScreen", "EK", "10"},
                      FullScreenCase{"ThePagesLaterLeaveChangesNothingAfterTheKeyLeft", "EKL", "100"},
                      FullScreenCase{"ThePagesNextRequestIsFullScreenAgain", "EKLE", "1001"},
                      FullScreenCase{"ThePageLeavingKeepsThePlayersChoice", "KEL", "111"},
                      FullScreenCase{"TheKeyLeavesWhateverTheCause", "KEK", "110"},
                      FullScreenCase{"APageThatNeverEnteredLeavesNothing", "L", "0"},
                      FullScreenCase{"KeyWhileThePageHoldsItsElementInTheWindow", "EKK", "101"}));

// WS_OVERLAPPEDWINDOW is the caption, frame, system menu and both boxes over WS_OVERLAPPED, which
// is zero, so clearing those bits must leave exactly WS_VISIBLE | WS_CLIPCHILDREN; the exact
// comparison at the end shows no other bit was added or dropped.
TEST(BorderlessStyle, DropsTheFrameAndKeepsTheRest) {
  const LONG_PTR style = WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN;
  const LONG_PTR borderless = BorderlessStyle(style);
  EXPECT_EQ(borderless & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
  EXPECT_EQ(borderless, static_cast<LONG_PTR>(WS_VISIBLE | WS_CLIPCHILDREN));
}

// A key event as WebView2 reports it, by kind, virtual key and keystroke lParam, and the action
// the shell must choose.
struct KeyCase {
  const char* name;
  COREWEBVIEW2_KEY_EVENT_KIND kind;
  UINT key;
  INT lParam;
  AcceleratorKeyAction expected;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class AcceleratorKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(AcceleratorKey, IsDecidedAsExpected) {
  EXPECT_EQ(DecideOnAcceleratorKey(GetParam().kind, GetParam().key, GetParam().lParam), GetParam().expected);
}

// Bit 30 of a Win32 keystroke lParam is set when the key was already down, which is how an
// auto-repeat from a held key arrives.
constexpr INT Repeat = 1 << 30;

// F11 as a key down and Enter as a system key down, which WebView2 reports while Alt is held,
// toggle full screen; the same presses with the Repeat bit are swallowed, so holding the key
// toggles only once; key up, Enter without Alt, Alt with F11, F5, Alt+F4 and arrow keys are passed
// on to the page.
INSTANTIATE_TEST_SUITE_P(
    Table, AcceleratorKey,
    ::testing::Values(
        KeyCase{"F11Down", COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, VK_F11, 1, AcceleratorKeyAction::Toggle},
        KeyCase{"AltEnter", COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN, VK_RETURN, 0x201c0001,
                AcceleratorKeyAction::Toggle},
        KeyCase{"F11Held", COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, VK_F11, Repeat | 1, AcceleratorKeyAction::Swallow},
        KeyCase{"AltEnterHeld", COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN, VK_RETURN, Repeat | 0x201c0001,
                AcceleratorKeyAction::Swallow},
        KeyCase{"F11Up", COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP, VK_F11, 0, AcceleratorKeyAction::PassOn},
        KeyCase{"EnterAlone", COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, VK_RETURN, 1, AcceleratorKeyAction::PassOn},
        KeyCase{"AltF11", COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN, VK_F11, 0x20000001,
                AcceleratorKeyAction::PassOn},
        KeyCase{"F5", COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, VK_F5, 1, AcceleratorKeyAction::PassOn},
        KeyCase{"AltF4", COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN, VK_F4, 0x20000001, AcceleratorKeyAction::PassOn},
        KeyCase{"ArrowKey", COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, VK_LEFT, 1, AcceleratorKeyAction::PassOn}));

// An address a page asks to open in a new window, and the action the shell must choose for it.
struct NewWindowCase {
  const char* name;
  const wchar_t* uri;
  NewWindowAction expected;
};

void PrintTo(const NewWindowCase& c, std::ostream* out) { *out << c.name; }

class NewWindow : public ::testing::TestWithParam<NewWindowCase> {};

TEST_P(NewWindow, IsOpenedInTheBrowserOrRefused) {
  EXPECT_EQ(DecideOnNewWindow(GetParam().uri), GetParam().expected);
}

// Only an http or https address with a host after "//" opens in the browser, and the scheme
// matches regardless of case; everything else is refused, including a scheme that merely starts
// with "https", a bare "http", an empty host, a missing "//", an address carrying a CR LF, and the
// empty string.
INSTANTIATE_TEST_SUITE_P(
    Table, NewWindow,
    ::testing::Values(
        NewWindowCase{"Https", L"https://cdn.quarvelin.example/news?x=1#y", NewWindowAction::OpenInBrowser},
        NewWindowCase{"Http", L"http://127.0.0.1:8080/", NewWindowAction::OpenInBrowser},
        NewWindowCase{"UpperCaseScheme", L"HTTPS://a.example/", NewWindowAction::OpenInBrowser},
        NewWindowCase{"JavaScript", L"javascript:alert(1)", NewWindowAction::Refuse},
        NewWindowCase{"File", L"file:///C:/Windows/notepad.exe", NewWindowAction::Refuse},
        NewWindowCase{"Data", L"data:text/html,<p>x</p>", NewWindowAction::Refuse},
        NewWindowCase{"AboutBlank", L"about:blank", NewWindowAction::Refuse},
        NewWindowCase{"CustomProtocol", L"ms-settings:privacy", NewWindowAction::Refuse},
        NewWindowCase{"LookAlikeScheme", L"httpsx://a.example/", NewWindowAction::Refuse},
        NewWindowCase{"SchemePrefix", L"http", NewWindowAction::Refuse},
        NewWindowCase{"NoHost", L"https:///etc/passwd", NewWindowAction::Refuse},
        NewWindowCase{"NoSlashes", L"http:a.example", NewWindowAction::Refuse},
        NewWindowCase{"LineBreak", L"https://a.example/\r\nx", NewWindowAction::Refuse},
        NewWindowCase{"Empty", L"", NewWindowAction::Refuse}));

}  // namespace
}  // namespace quarvelin
