// A hidden message-only window that carries a pointer to its owner, for the
// stand-in's queues that run work from the creating thread's message loop.
#pragma once

#include <windows.h>

namespace quarvelin::standin {

// Registers the class (once; a second registration fails harmlessly), creates
// the window on the calling thread and stores owner in it. nullptr on failure.
HWND CreateMessageWindow(HMODULE module, const wchar_t* className, WNDPROC procedure, void* owner);

// The owner stored by CreateMessageWindow, or nullptr once it was cleared.
template <class Owner>
Owner* MessageWindowOwner(HWND window) {
  return reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace quarvelin::standin
