/*
 * Backs the web view with a plain Win32 child window whose procedure reads a heap-held Look
 * through GWLP_USERDATA. The WebViewWindow setters write into that Look and invalidate the window.
 * The next WM_PAINT then either lets a WindowContent paint everything or fills the background and
 * writes the address. Key messages reach the key filter first, then the content, then the default
 * handling. The procedure clears the Look's handle on WM_NCDESTROY, and the destructor detaches
 * the Look from any window still alive.
 */
#include "standin/web_view_window.h"

namespace quarvelin::standin {

namespace {

constexpr wchar_t WebViewClassName[] = L"QuarvelinStandInWebView";

// Black or white, whichever reads better on the background.
COLORREF TextColourOn(COLORREF background) {
  // Weights the channels by 299, 587 and 114 thousandths. White gives 255 and so dark grey text;
  // black gives 0 and so light grey; only values above 128 count as light.
  const int luminance = (GetRValue(background) * 299 + GetGValue(background) * 587 + GetBValue(background) * 114) / 1000;
  return luminance > 128 ? RGB(60, 60, 60) : RGB(170, 170, 170);
}

void Paint(HWND window, const WebViewWindow::Look& look) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  RECT client{};
  GetClientRect(window, &client);
  if (look.Content && look.Content->Paint(dc, client, look.Background)) {
    EndPaint(window, &paint);
    return;
  }
  HBRUSH brush = CreateSolidBrush(look.Background);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  if (!look.Address.empty()) {
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, TextColourOn(look.Background));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // Long page strings would run off the window; the start is what tells them apart.
    const int shown = static_cast<int>(look.Address.size() < 160 ? look.Address.size() : 160);
    // The text starts 4 pixels from the left, with its top one line height plus 3 pixels above the
    // bottom edge; a 500-character data URI shows only its first 160.
    TextOutW(dc, 4, client.bottom - metrics.tmHeight - 3, look.Address.c_str(), shown);
    SelectObject(dc, oldFont);
  }
  EndPaint(window, &paint);
}

LRESULT CALLBACK WebViewWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null while CreateWindowExW is still sending its creation messages, since Create stores the
  // Look only afterwards, and again after WM_NCDESTROY.
  auto* look = reinterpret_cast<WebViewWindow::Look*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  const bool keyMessage = message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
  if (keyMessage && look != nullptr && look->KeyFilter) {
    const auto filter = look->KeyFilter;  // a handler may replace it
    if (filter(message, wparam, lparam)) return 0;
  }
  if (look != nullptr && look->Content) {
    const std::shared_ptr<WindowContent> content = look->Content;  // input may replace it
    // WM_DESTROY reaches the content twice: first as WindowDestroyed, then through Input like any
    // other message.
    if (message == WM_DESTROY) content->WindowDestroyed();
    if (content->Input(window, message, wparam, lparam)) return 0;
  }
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT fills everything
    case WM_PAINT:
      if (look != nullptr) {
        Paint(window, *look);
        return 0;
      }
      break;
    case WM_NCDESTROY:
      // WM_NCDESTROY is the last message, so from here on the setters see no window and only
      // update the Look.
      if (look != nullptr) look->Window = nullptr;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

WebViewWindow::~WebViewWindow() {
  // Only the creating thread may destroy it; at process end the system does.
  if (look_->Window != nullptr && GetCurrentThreadId() == threadId_ && IsWindow(look_->Window)) {
    DestroyWindow(look_->Window);
  }
  // Detaches the Look from a window that is still alive, such as one created on another thread, so
  // that its procedure stops reading the Look once look_ frees it.
  if (look_->Window != nullptr && IsWindow(look_->Window)) {
    SetWindowLongPtrW(look_->Window, GWLP_USERDATA, 0);
  }
}

bool WebViewWindow::Create(HMODULE module, HWND parent) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &WebViewWindowProc;
  windowClass.hInstance = module;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = WebViewClassName;
  RegisterClassExW(&windowClass);  // fails harmlessly when already registered
  HWND window = CreateWindowExW(0, WebViewClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                                parent, nullptr, module, nullptr);
  if (window == nullptr) return false;
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(look_.get()));
  look_->Window = window;
  threadId_ = GetCurrentThreadId();
  // Below the shell's overlay, which it raises itself when it shows it.
  SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return true;
}

HWND WebViewWindow::Handle() const { return look_->Window; }

void WebViewWindow::SetBounds(const RECT& bounds) {
  if (look_->Window == nullptr) return;
  // An inverted rectangle (as a minimised parent can give) is an empty one.
  const LONG width = bounds.right > bounds.left ? bounds.right - bounds.left : 0;
  const LONG height = bounds.bottom > bounds.top ? bounds.bottom - bounds.top : 0;
  // For example, a left of 100 and a right of 50 give a width of 0 rather than -50.
  SetWindowPos(look_->Window, nullptr, bounds.left, bounds.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  // Erasing is asked for, but WM_ERASEBKGND does nothing, so the WM_PAINT that follows repaints
  // the whole client area.
  InvalidateRect(look_->Window, nullptr, TRUE);
}

void WebViewWindow::SetBackground(COLORREF colour) {
  look_->Background = colour;
  if (look_->Window != nullptr) InvalidateRect(look_->Window, nullptr, TRUE);
}

void WebViewWindow::SetContent(std::shared_ptr<WindowContent> content) {
  look_->Content = std::move(content);
  if (look_->Window != nullptr) InvalidateRect(look_->Window, nullptr, TRUE);
}

void WebViewWindow::SetKeyFilter(std::function<bool(UINT, WPARAM, LPARAM)> filter) {
  // Takes effect on the next key message; there is no repaint, as the filter does not change the
  // look.
  look_->KeyFilter = std::move(filter);
}

void WebViewWindow::SetAddress(const std::wstring& address) {
  look_->Address = address;
  if (look_->Window != nullptr) InvalidateRect(look_->Window, nullptr, TRUE);
}

}  // namespace quarvelin::standin
