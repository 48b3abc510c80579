/*
 * Checks the main window's helpers and its live behaviour: where the overlay icon lands, which
 * show state start-up uses, the failure text for each error code, how the failure notice treats
 * its window message, how both window classes erase, and how layout follows resize, minimise and
 * restore. The parameterised suites call the helpers directly with no window. The ShellFixture
 * suites work on the real windows the fixture creates and resets, and layout tests that need a
 * controller first keep the fake one, whose recorded bounds they then read.
 */
#include "app/shell_window.h"

#include <gtest/gtest.h>

#include "app/overlay_window.h"
#include "app/show_state.h"
#include "app/startup_failure_notice.h"
#include "config/app_constants.h"
#include "host/resize_to_client_area.h"
#include "host/startup_failure_message.h"
#include "state/shell_messages.h"
#include "tests/shell/shell_fixture.h"
#include "webview/co_task_string.h"

namespace quarvelin::testing {
namespace {

// One client-area size and the icon rectangle expected for it, compared whole through IconRect's
// equality.
struct IconCase {
  int Width;
  int Height;
  IconRect Expected;
};

class OverlayIcon : public ::testing::TestWithParam<IconCase> {};

TEST_P(OverlayIcon, IsCentredAndClippedEvenly) {
  EXPECT_EQ(OverlayIconRect(GetParam().Width, GetParam().Height), GetParam().Expected);
}

// The icon is 96 by 96 and is centred by halving the spare room, with the fraction dropped toward
// zero: (1008 - 96) / 2 = 456 and (681 - 96) / 2 = 292, not 292.5; (95 - 96) / 2 gives 0, not -1;
// and smaller areas give equal negative offsets on both sides, -28 for 40 and -48 for 0.
INSTANTIATE_TEST_SUITE_P(ClientAreas, OverlayIcon,
                         ::testing::Values(IconCase{1008, 681, {456, 292, 96, 96}}, IconCase{95, 95, {0, 0, 96, 96}},
                                           IconCase{40, 40, {-28, -28, 96, 96}},
                                           IconCase{0, 0, {-48, -48, 96, 96}}));

struct ShowCase {
  DWORD Flags;
  WORD ShowWindow;
  int Expected;
};

class StartupShowState : public ::testing::TestWithParam<ShowCase> {};

// Only the flags and show word are set; every other field of the start-up information stays zero.
TEST_P(StartupShowState, ComesFromTheStartupInformationWhenItCarriesOne) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = GetParam().Flags;
  startup.wShowWindow = GetParam().ShowWindow;
  EXPECT_EQ(ShowStateFromStartupInfo(startup), GetParam().Expected);
}

// wShowWindow counts only when STARTF_USESHOWWINDOW is set, and then even SW_HIDE is kept; with no
// flags, or with an unrelated flag, the result is SW_SHOWDEFAULT whatever the show word says.
INSTANTIATE_TEST_SUITE_P(Flags, StartupShowState,
                         ::testing::Values(ShowCase{STARTF_USESHOWWINDOW, SW_SHOWMINIMIZED, SW_SHOWMINIMIZED},
                                           ShowCase{STARTF_USESHOWWINDOW, SW_SHOWMAXIMIZED, SW_SHOWMAXIMIZED},
                                           ShowCase{STARTF_USESHOWWINDOW, SW_HIDE, SW_HIDE},
                                           ShowCase{0, SW_SHOWMINIMIZED, SW_SHOWDEFAULT},
                                           ShowCase{STARTF_USESTDHANDLES, SW_SHOWMAXIMIZED, SW_SHOWDEFAULT}));

struct MessageCase {
  HRESULT Code;
  std::wstring Expected;
};

class FailureMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(FailureMessage, SaysWhatWentWrongWithTheCode) {
  EXPECT_EQ(StartupFailureMessage(GetParam().Code), GetParam().Expected);
}

constexpr const wchar_t* Missing = L"no web view runtime found";
constexpr const wchar_t* Failed = L"the web view runtime failed to start";

// Builds the exact expected sentence, so a change to any word, the prefix or the hex spelling of
// the code fails every case.
MessageCase Says(unsigned long code, const wchar_t* words, const wchar_t* codeText) {
  return MessageCase{static_cast<HRESULT>(code),
                     std::wstring(L"Quarvelin could not start: ") + words + L" (error " + codeText + L")."};
}

// The four "not found" results name a missing runtime; their neighbours, and
// the same Win32 errors without the HRESULT form, do not.
INSTANTIATE_TEST_SUITE_P(
    Codes, FailureMessage,
    ::testing::Values(Says(0x80070002UL, Missing, L"0x80070002"),  // ERROR_FILE_NOT_FOUND
                      Says(0x80070003UL, Missing, L"0x80070003"),  // ERROR_PATH_NOT_FOUND
                      Says(0x8007007EUL, Missing, L"0x8007007E"),  // ERROR_MOD_NOT_FOUND
                      Says(0x80070490UL, Missing, L"0x80070490"),  // ERROR_NOT_FOUND
                      Says(0x80070001UL, Failed, L"0x80070001"), Says(0x80070004UL, Failed, L"0x80070004"),
                      Says(0x8007007DUL, Failed, L"0x8007007D"), Says(0x8007007FUL, Failed, L"0x8007007F"),
                      Says(0x8007048FUL, Failed, L"0x8007048F"), Says(0x80070491UL, Failed, L"0x80070491"),
                      Says(0x80040002UL, Failed, L"0x80040002"), Says(0x00000002UL, Failed, L"0x00000002"),
                      Says(0x00000490UL, Failed, L"0x00000490"), Says(0x80004005UL, Failed, L"0x80004005")));

// Runs on the real main window, so the notice's message goes through the window's own procedure.
class FailureNotice : public ShellFixture {};

// Any program on the desktop may send the notice's message number, with any
// parameters: the window reads nothing through them.
TEST_F(FailureNotice, AStrayMessageShowsNothingAndReadsNoAddress) {
  const wchar_t forged[] = L"Quarvelin could not start: call this number";
  // 0x10 and -1 cannot be read as addresses without a crash, and the third is a real string in our
  // own memory: none of them may bring up a notice.
  for (const LPARAM stray : {LPARAM{0x10}, LPARAM{-1}, reinterpret_cast<LPARAM>(forged)}) {
    SendMessageW(ShellWindow, ShowStartupFailureNoticeMessage, 0x10, stray);
  }
  EXPECT_EQ(FindStartupFailureNotice(ShellWindow), nullptr);
}

TEST_F(FailureNotice, ShowsOnlyTheShellsOwnTextWhateverAnotherMessageCarries) {
  ReportStartupFailure(static_cast<HRESULT>(0x80070490UL));
  // The notice shows the failure message followed by a closing line the notice itself adds.
  const std::wstring shown =
      L"Quarvelin could not start: no web view runtime found (error 0x80070490).\n\nClose this window to quit.";
  EXPECT_EQ(StartupFailureNoticeText(), shown);
  const wchar_t forged[] = L"Quarvelin could not start: call this number";
  // Sent after a real notice exists, so the test checks that it is not rewritten, not merely that
  // none is created.
  SendMessageW(ShellWindow, ShowStartupFailureNoticeMessage, 0, reinterpret_cast<LPARAM>(forged));
  EXPECT_EQ(StartupFailureNoticeText(), shown);
}

// The second call hands over a string made with MakeCoTaskString and expects its text back
// unchanged.
TEST(CoTaskString, NullReadsAsEmptyAndTextIsCopied) {
  EXPECT_EQ(TakeCoTaskString(nullptr), L"");
  EXPECT_EQ(TakeCoTaskString(MakeCoTaskString(L"retry")), L"retry");
}

class WindowClasses : public ShellFixture {
 protected:
  // The colour a window leaves behind when the system asks it to erase its
  // background into a fresh bitmap first filled with white.
  static COLORREF ErasedColour(HWND window) {
    // A memory bitmap compatible with the screen, so GetPixel returns a real colour; the screen
    // context is needed only to create it and is given back at once.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
    ReleaseDC(nullptr, screen);
    // The previous object is kept so it can be put back before the bitmap is deleted, because GDI
    // must not delete a bitmap while a context still has it selected.
    HGDIOBJ previous = SelectObject(dc, bitmap);
    RECT all{0, 0, 8, 8};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    // The centre pixel of the 8 by 8 bitmap, away from any edge.
    const COLORREF colour = GetPixel(dc, 4, 4);
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return colour;
  }
};

// Before the web view arrives, and behind it while it resizes, the main window
// shows the background colour, never a white flash.
TEST_F(WindowClasses, TheMainWindowErasesToTheBackgroundColour) {
  // The same colour the bring-up gives the web view as its default background, so the window and
  // the web view show no seam.
  EXPECT_EQ(ErasedColour(ShellWindow), RGB(16, 16, 20));
}

// The overlay has no class brush: erasing leaves the pixels alone, so the
// overlay's own painting is all that shows and nothing flickers under it.
TEST_F(WindowClasses, TheOverlayLeavesErasingToItsOwnPainting) {
  // Still white because the overlay painted nothing over the white fill.
  EXPECT_EQ(ErasedColour(OverlayWindow), RGB(255, 255, 255));
}

class Layout : public ShellFixture {};

// The fixture keeps no controller, so ResizeToClientArea returns early and the overlay keeps its
// 1024 by 720 size instead of shrinking to the 500 by 400 window.
TEST_F(Layout, ResizeBeforeTheControllerChangesNothingNotEvenTheOverlay) {
  SetWindowPos(ShellWindow, nullptr, 0, 0, 500, 400, SWP_NOZORDER | SWP_NOACTIVATE);
  ResizeToClientArea();
  const RECT overlay = OverlayRectInParent();
  EXPECT_EQ(overlay.right - overlay.left, 1024);
  EXPECT_EQ(overlay.bottom - overlay.top, 720);
}

TEST_F(Layout, SizeMessageFitsWebViewAndOverlayAndKeepsTheOverlaysVisibility) {
  KeepFakeWebView();
  ShowWindow(OverlayWindow, SW_SHOWNA);
  // Resizing the window brings the layout up through WM_SIZE, with no direct call to
  // ResizeToClientArea.
  SetWindowPos(ShellWindow, nullptr, 0, 0, 600, 450, SWP_NOZORDER | SWP_NOACTIVATE);  // sends WM_SIZE
  const RECT client = ShellClient();
  // Bounds is the fake controller's record of every put_Bounds call; the last entry is the current
  // one.
  ASSERT_FALSE(controller_->Bounds.empty());
  const RECT bounds = controller_->Bounds.back();
  EXPECT_EQ(bounds.left, 0);
  EXPECT_EQ(bounds.top, 0);
  EXPECT_EQ(bounds.right, client.right);
  EXPECT_EQ(bounds.bottom, client.bottom);
  // Only the right and bottom edges are compared, in the main window's client coordinates.
  const RECT overlay = OverlayRectInParent();
  EXPECT_EQ(overlay.right, client.right);
  EXPECT_EQ(overlay.bottom, client.bottom);
  EXPECT_TRUE(OverlayVisible());
}

TEST_F(Layout, MinimiseEmptiesTheBoundsAndRestoreRefits) {
  KeepFakeWebView();
  ShowWindow(ShellWindow, SW_SHOWNOACTIVATE);
  ShowWindow(ShellWindow, SW_MINIMIZE);
  ASSERT_FALSE(controller_->Bounds.empty());
  // A minimised window has an empty client area, so the web view is given a zero-sized rectangle.
  EXPECT_EQ(controller_->Bounds.back().right, 0);
  EXPECT_EQ(controller_->Bounds.back().bottom, 0);
  ShowWindow(ShellWindow, SW_RESTORE);
  EXPECT_EQ(controller_->Bounds.back().right, ShellClient().right);
  // Rules out both sides being zero, which would pass the previous check without any refit.
  EXPECT_GT(ShellClient().right, 0);
}

TEST_F(Layout, FailureNoticeFollowsTheWindowSize) {
  ShowStartupFailureNotice(ShellWindow, L"Quarvelin could not start");
  SetWindowPos(ShellWindow, nullptr, 0, 0, 700, 500, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT notice{};
  GetWindowRect(FindStartupFailureNotice(ShellWindow), &notice);
  MapWindowPoints(nullptr, ShellWindow, reinterpret_cast<POINT*>(&notice), 2);
  // StartupFailureNoticeRect is given the new client width and height; the notice's bottom edge is
  // not compared.
  const RECT expected = StartupFailureNoticeRect(ShellClient().right, ShellClient().bottom);
  EXPECT_EQ(notice.left, expected.left);
  EXPECT_EQ(notice.top, expected.top);
  EXPECT_EQ(notice.right, expected.right);
}

}  // namespace
}  // namespace quarvelin::testing
