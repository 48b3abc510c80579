/*
 * Registers a window class and creates a message-only window on the calling thread, storing the
 * owner pointer in its user data for the window procedure to retrieve.
 */
#include "standin/message_window.h"

namespace quarvelin::standin {

HWND CreateMessageWindow(HMODULE module, const wchar_t* className, WNDPROC procedure, void* owner) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = module;
  windowClass.lpszClassName = className;
  RegisterClassExW(&windowClass);
  HWND window = CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
  if (window != nullptr) SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
  return window;
}

}  // namespace quarvelin::standin
