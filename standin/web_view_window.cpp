#include "standin/web_view_window.h"

namespace quarvelin::standin {

namespace {

constexpr wchar_t WebViewClassName[] = L"QuarvelinStandInWebView";

// Black or white, whichever reads better on the background.
COLORREF TextColourOn(COLORREF background) {
  const int luminance = (GetRValue(background) * 299 + GetGValue(background) * 587 + GetBValue(background) * 114) / 1000;
  return luminance > 128 ? RGB(60, 60, 60) : RGB(170, 170, 170);
}

void Paint(HWND window, const WebViewWindow::Look& look) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  RECT client{};
  GetClientRect(window, &client);
  if (look.content && look.content->Paint(dc, client, look.background)) {
    EndPaint(window, &paint);
    return;
  }
  HBRUSH brush = CreateSolidBrush(look.background);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  if (!look.address.empty()) {
    HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, TextColourOn(look.background));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // Long page strings would run off the window; the start is what tells them apart.
    const int shown = static_cast<int>(look.address.size() < 160 ? look.address.size() : 160);
    TextOutW(dc, 4, client.bottom - metrics.tmHeight - 3, look.address.c_str(), shown);
    SelectObject(dc, old_font);
  }
  EndPaint(window, &paint);
}

LRESULT CALLBACK WebViewWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* look = reinterpret_cast<WebViewWindow::Look*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (look != nullptr && look->content) {
    const std::shared_ptr<WindowContent> content = look->content;  // input may replace it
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
      if (look != nullptr) look->window = nullptr;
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
  if (look_->window != nullptr && GetCurrentThreadId() == thread_id_ && IsWindow(look_->window)) {
    DestroyWindow(look_->window);
  }
  if (look_->window != nullptr && IsWindow(look_->window)) {
    SetWindowLongPtrW(look_->window, GWLP_USERDATA, 0);
  }
}

bool WebViewWindow::Create(HMODULE module, HWND parent) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &WebViewWindowProc;
  window_class.hInstance = module;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = WebViewClassName;
  RegisterClassExW(&window_class);  // fails harmlessly when already registered
  HWND window = CreateWindowExW(0, WebViewClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                                parent, nullptr, module, nullptr);
  if (window == nullptr) return false;
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(look_.get()));
  look_->window = window;
  thread_id_ = GetCurrentThreadId();
  // Below the shell's overlay, which it raises itself when it shows it.
  SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return true;
}

HWND WebViewWindow::handle() const { return look_->window; }

void WebViewWindow::SetBounds(const RECT& bounds) {
  if (look_->window == nullptr) return;
  // An inverted rectangle (as a minimised parent can give) is an empty one.
  const LONG width = bounds.right > bounds.left ? bounds.right - bounds.left : 0;
  const LONG height = bounds.bottom > bounds.top ? bounds.bottom - bounds.top : 0;
  SetWindowPos(look_->window, nullptr, bounds.left, bounds.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(look_->window, nullptr, TRUE);
}

void WebViewWindow::SetBackground(COLORREF colour) {
  look_->background = colour;
  if (look_->window != nullptr) InvalidateRect(look_->window, nullptr, TRUE);
}

void WebViewWindow::SetContent(std::shared_ptr<WindowContent> content) {
  look_->content = std::move(content);
  if (look_->window != nullptr) InvalidateRect(look_->window, nullptr, TRUE);
}

void WebViewWindow::SetAddress(const std::wstring& address) {
  look_->address = address;
  if (look_->window != nullptr) InvalidateRect(look_->window, nullptr, TRUE);
}

}  // namespace quarvelin::standin
