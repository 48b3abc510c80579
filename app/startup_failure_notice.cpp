/*
 * Places and manages the static text control the main window shows when the web view cannot be
 * brought up. The control is found again by its child identifier rather than kept in a variable.
 * Showing it twice therefore only replaces the text, and a resize refits the same control through
 * StartupFailureNoticeRect.
 */
#include "app/startup_failure_notice.h"

#include <algorithm>

namespace quarvelin {

namespace {
constexpr int NoticeMargin = 24;
constexpr int NoticeHeight = 64;
}  // namespace

RECT StartupFailureNoticeRect(int clientWidth, int clientHeight) {
  // Clamped at 0: a client narrower than 48 pixels gets an empty band, not a negative width. A
  // width of 800 gives a band from 24 to 776.
  const int width = std::max(0, clientWidth - 2 * NoticeMargin);
  // Height 600 gives top (600 - 64) / 2 = 268 and bottom 332; a client shorter than 64 puts the
  // band at the top.
  const int top = std::max(0, (clientHeight - NoticeHeight) / 2);
  return RECT{NoticeMargin, top, NoticeMargin + width, top + NoticeHeight};
}

HWND FindStartupFailureNotice(HWND shellWindow) {
  if (shellWindow == nullptr) return nullptr;
  return GetDlgItem(shellWindow, StartupFailureNoticeId);
}

void ShowStartupFailureNotice(HWND shellWindow, const std::wstring& text) {
  if (shellWindow == nullptr) return;
  // An existing notice only gets its text; its place is refit on WM_SIZE.
  if (HWND existing = FindStartupFailureNotice(shellWindow)) {
    SetWindowTextW(existing, text.c_str());
    return;
  }
  RECT client{};
  GetClientRect(shellWindow, &client);
  const RECT place = StartupFailureNoticeRect(client.right, client.bottom);
  // The identifier goes in the menu slot, as child windows take it; the instance is the shell
  // window's own.
  HWND notice = CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_CENTER | SS_NOPREFIX,
                                place.left, place.top, place.right - place.left, place.bottom - place.top,
                                shellWindow, reinterpret_cast<HMENU>(static_cast<INT_PTR>(StartupFailureNoticeId)),
                                reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(shellWindow, GWLP_HINSTANCE)),
                                nullptr);
  if (notice != nullptr) {
    // Without this the control draws in the system font; FALSE skips an immediate redraw.
    SendMessageW(notice, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  }
}

void FitStartupFailureNotice(HWND shellWindow) {
  HWND notice = FindStartupFailureNotice(shellWindow);
  // The normal path has no notice, so this returns at once.
  if (notice == nullptr) return;
  RECT client{};
  GetClientRect(shellWindow, &client);
  const RECT place = StartupFailureNoticeRect(client.right, client.bottom);
  SetWindowPos(notice, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace quarvelin
