// A page's script dialog shown as a native message box, on a thread of its
// own: the player answers it while the stand-in's queues (and with them the
// shell's window) carry on, as they do beside a runtime's own dialog.
#pragma once

#include <functional>
#include <memory>

#include "standin/chromium_navigation.h"

namespace quarvelin::standin {

class NativeDialog {
 public:
  // Runs on the dialog's thread once the player closed the box, unless the
  // dialog was dismissed first.
  using Answer = std::function<void(bool accepted)>;

  // Shows the box at once; the thread ends with it.
  static std::shared_ptr<NativeDialog> Show(const DialogLook& look, Answer answer);

  // Closes the box without an answer: the browser closed the dialog itself,
  // or the page went. Safe to call from any thread, before the box is up too.
  void Dismiss();

  struct State;
  explicit NativeDialog(std::shared_ptr<State> state) : state_(std::move(state)) {}

 private:
  std::shared_ptr<State> state_;
};

}  // namespace quarvelin::standin
