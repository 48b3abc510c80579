// The main window hands the keyboard focus to the web view and tells it when
// the window moves.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

#include "tests/shell/shell_fixture.h"

namespace quarvelin::testing {
namespace {

// The exact log line the fake controller writes for a MoveFocus call with reason 0, which is
// COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC; Count matches whole lines only, so a MoveFocus with
// any other reason is not counted here.
constexpr char MoveFocusCall[] = "Controller::MoveFocus 0";
constexpr char PositionCall[] = "Controller::NotifyParentWindowPositionChanged";

class WindowFocus : public ShellFixture {
 protected:
  // Counts log lines equal to the whole of call, not lines that merely start with it.
  long Count(const std::string& call) const { return static_cast<long>(std::count(log_.begin(), log_.end(), call)); }
};

// One window message with its wParam, and whether the shell must answer it with exactly one
// programmatic MoveFocus.
struct FocusCase {
  const char* name;
  UINT message;
  WPARAM wParam;
  bool movesFocus;
};
// Makes gtest print a failing case by its name alone.
void PrintTo(const FocusCase& c, std::ostream* out) { *out << c.name; }

class FocusMessage : public WindowFocus, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(FocusMessage, MovesTheFocusIntoTheWebViewByProgramOnlyWhenTheWindowComesForward) {
  KeepFakeWebView();
  // Cleared after KeepFakeWebView so only calls caused by the single message below are counted.
  log_.clear();
  SendMessageW(ShellWindow, GetParam().message, GetParam().wParam, 0);
  EXPECT_EQ(Count(MoveFocusCall), GetParam().movesFocus ? 1 : 0);
  // Counting every MoveFocus line, whatever its reason, and requiring the same total as the
  // programmatic count shows no MoveFocus with another reason was made; for SetFocus both totals
  // must be 1, for KillFocus both 0.
  EXPECT_EQ(std::count_if(log_.begin(), log_.end(),
                          [](const std::string& line) { return line.rfind("Controller::MoveFocus", 0) == 0; }),
            Count(MoveFocusCall));
}

// The name generator turns each case's name into the test's suffix, such as
// Messages/FocusMessage.MovesThe...WhenTheWindowComesForward/ActivatedByClick.
INSTANTIATE_TEST_SUITE_P(
    Messages, FocusMessage,
    ::testing::Values(FocusCase{"SetFocus", WM_SETFOCUS, 0, true},
                      FocusCase{"ActivatedByProgram", WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), true},
                      FocusCase{"ActivatedByClick", WM_ACTIVATE, MAKEWPARAM(WA_CLICKACTIVE, 0), true},
                      FocusCase{"Deactivated", WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), false},
                      FocusCase{"KillFocus", WM_KILLFOCUS, 0, false}),
    [](const ::testing::TestParamInfo<FocusCase>& info) { return std::string(info.param.name); });

TEST_F(WindowFocus, AnotherWindowAndBackGivesTheWebViewTheFocusAgain) {
  KeepFakeWebView();
  ShowWindow(ShellWindow, SW_SHOWNORMAL);
  SetForegroundWindow(ShellWindow);
  // A second visible top-level window takes the foreground, so switching back activates the shell
  // window through the system rather than by a message the test sends itself.
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  SetForegroundWindow(other);
  log_.clear();
  SetForegroundWindow(ShellWindow);
  // At least one rather than exactly one, since the system may deliver both WM_ACTIVATE and
  // WM_SETFOCUS, and the table above has each of them move the focus.
  EXPECT_GE(Count(MoveFocusCall), 1);
  DestroyWindow(other);
}

TEST_F(WindowFocus, AMinimisedWindowActivatedGivesNoFocus) {
  KeepFakeWebView();
  ShowWindow(ShellWindow, SW_SHOWMINNOACTIVE);
  log_.clear();
  // A nonzero high word of wParam marks the window as minimised while it is being activated; no
  // MoveFocus may follow then.
  SendMessageW(ShellWindow, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), 0);
  EXPECT_EQ(Count(MoveFocusCall), 0);
}

// No KeepFakeWebView here, so with no web view the Win32 focus must stay on the shell window
// itself.
TEST_F(WindowFocus, WithoutAWebViewTheWindowKeepsTheFocusItself) {
  ShowWindow(ShellWindow, SW_SHOWNORMAL);
  SetForegroundWindow(ShellWindow);
  SendMessageW(ShellWindow, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
  EXPECT_EQ(GetFocus(), ShellWindow);
}

TEST_F(WindowFocus, EveryMoveOfTheWindowIsToldToTheWebView) {
  KeepFakeWebView();
  log_.clear();
  // A real move to (40, 50) must produce one position notice.
  SetWindowPos(ShellWindow, nullptr, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(Count(PositionCall), 1);
  RECT dragged{60, 70, 700, 500};
  // A WM_MOVING sent with a drag rectangle counts as a second move.
  SendMessageW(ShellWindow, WM_MOVING, 0, reinterpret_cast<LPARAM>(&dragged));
  EXPECT_EQ(Count(PositionCall), 2);
  // SWP_NOMOVE changes only the size, so the count must stay at 2.
  SetWindowPos(ShellWindow, nullptr, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(Count(PositionCall), 2) << "a resize in place is no move";
}

}  // namespace
}  // namespace quarvelin::testing
