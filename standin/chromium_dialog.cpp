#include "standin/chromium_dialog.h"

#include <windows.h>

#include <mutex>
#include <thread>
#include <utility>

namespace quarvelin::standin {

struct NativeDialog::State {
  std::mutex Mutex;
  HWND Box = nullptr;  // once the box is up
  bool Dismissed = false;
  bool Closed = false;
};

namespace {

// The box's window is known only from inside MessageBoxW: a hook on the
// dialog's thread catches it as it is made (the box comes before its
// buttons), so a dismissal that came before it was up can still close it.
thread_local NativeDialog::State* DialogOfThisThread = nullptr;

LRESULT CALLBACK WatchBox(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_CREATEWND && DialogOfThisThread != nullptr) {
    const auto box = reinterpret_cast<HWND>(wparam);
    std::lock_guard<std::mutex> lock(DialogOfThisThread->Mutex);
    if (DialogOfThisThread->Box == nullptr) {
      DialogOfThisThread->Box = box;
      if (DialogOfThisThread->Dismissed) PostMessageW(box, WM_CLOSE, 0, 0);
    }
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace

std::shared_ptr<NativeDialog> NativeDialog::Show(const DialogLook& look, Answer answer) {
  auto state = std::make_shared<State>();
  // Detached: the stand-in stays loaded for the life of the process, and
  // joining from the shell's thread could wait on a box the player left open.
  std::thread([state, look, answer = std::move(answer)] {
    DialogOfThisThread = state.get();
    HHOOK hook = SetWindowsHookExW(WH_CBT, &WatchBox, nullptr, GetCurrentThreadId());
    const int result = MessageBoxW(nullptr, look.Text.c_str(), look.Title.c_str(),
                                   look.Style | MB_TOPMOST | MB_SETFOREGROUND);
    if (hook != nullptr) UnhookWindowsHookEx(hook);
    DialogOfThisThread = nullptr;
    bool dismissed = false;
    {
      std::lock_guard<std::mutex> lock(state->Mutex);
      state->Closed = true;
      state->Box = nullptr;
      dismissed = state->Dismissed;
    }
    if (!dismissed && answer) answer(DialogAccepted(result));
  }).detach();
  return std::make_shared<NativeDialog>(state);
}

void NativeDialog::Dismiss() {
  std::lock_guard<std::mutex> lock(state_->Mutex);
  if (state_->Dismissed || state_->Closed) return;
  state_->Dismissed = true;
  if (state_->Box != nullptr) PostMessageW(state_->Box, WM_CLOSE, 0, 0);
}

}  // namespace quarvelin::standin
