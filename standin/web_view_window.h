// The web view's visible stand-in: a child window of the controller's parent,
// at the controller's bounds, filled with the default background colour and
// showing the current address small in its lower-left corner, so screenshots
// show where the web view is and what it has loaded.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace quarvelin::standin {

class WebViewWindow {
 public:
  WebViewWindow() = default;
  ~WebViewWindow();
  WebViewWindow(const WebViewWindow&) = delete;
  WebViewWindow& operator=(const WebViewWindow&) = delete;

  // Creates the window under parent, below its siblings, with an empty rectangle.
  bool Create(HMODULE module, HWND parent);
  HWND handle() const;

  void SetBounds(const RECT& bounds);
  void SetBackground(COLORREF colour);
  void SetAddress(const std::wstring& address);

  struct Look {
    COLORREF background = RGB(255, 255, 255);  // a fresh web view is white until told otherwise
    std::wstring address;
    HWND window = nullptr;  // cleared when the window goes with its parent
  };

 private:
  // Shared with the window procedure, which outlives nothing: it clears the
  // window handle here when the window is destroyed.
  std::unique_ptr<Look> look_ = std::make_unique<Look>();
  DWORD thread_id_ = 0;
};

}  // namespace quarvelin::standin
