// The web view's visible stand-in: a child window of the controller's parent,
// at the controller's bounds, filled with the default background colour and
// showing the current address small in its lower-left corner, so screenshots
// show where the web view is and what it has loaded.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

namespace quarvelin::standin {

// What an engine that really renders puts into the window: it paints the
// client area and takes the input. Called on the window's thread.
class WindowContent {
 public:
  virtual ~WindowContent() = default;
  // Paints everything, or returns false to leave the window its plain look.
  virtual bool Paint(HDC dc, const RECT& client, COLORREF background) = 0;
  // True when the message was taken.
  virtual bool Input(HWND window, UINT message, WPARAM wparam, LPARAM lparam) = 0;
  // The window is being destroyed (its parent closed).
  virtual void WindowDestroyed() = 0;
};

class WebViewWindow {
 public:
  WebViewWindow() = default;
  ~WebViewWindow();
  WebViewWindow(const WebViewWindow&) = delete;
  WebViewWindow& operator=(const WebViewWindow&) = delete;

  // Creates the window under parent, below its siblings, with an empty rectangle.
  bool Create(HMODULE module, HWND parent);
  HWND Handle() const;

  void SetBounds(const RECT& bounds);
  void SetBackground(COLORREF colour);
  void SetAddress(const std::wstring& address);
  void SetContent(std::shared_ptr<WindowContent> content);
  // Sees every key message before the content does; returns true to keep it
  // from the page (a handled accelerator key). Empty: keys go to the page.
  void SetKeyFilter(std::function<bool(UINT message, WPARAM wparam, LPARAM lparam)> filter);

  struct Look {
    COLORREF Background = RGB(255, 255, 255);  // a fresh web view is white until told otherwise
    std::wstring Address;
    HWND Window = nullptr;  // cleared when the window goes with its parent
    std::shared_ptr<WindowContent> Content;
    std::function<bool(UINT, WPARAM, LPARAM)> KeyFilter;
  };

 private:
  // Shared with the window procedure, which outlives nothing: it clears the
  // window handle here when the window is destroyed.
  std::unique_ptr<Look> look_ = std::make_unique<Look>();
  DWORD threadId_ = 0;
};

}  // namespace quarvelin::standin
