// Delivers the queue's items on the thread that created the pump, through that
// thread's message loop, one item per window message: a hidden message-only
// window is posted a message (or given a timer) for the next due item. A
// delivery never runs inside a call the shell makes into the stand-in, and
// never inside another delivery (a handler that pumps messages, e.g. with a
// message box, does not get the next item until it returns).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "standin/delivery_queue.h"

namespace quarvelin::standin {

class DeliveryPump {
 public:
  DeliveryPump() = default;
  ~DeliveryPump();
  DeliveryPump(const DeliveryPump&) = delete;
  DeliveryPump& operator=(const DeliveryPump&) = delete;

  // Creates the message window on the calling thread; false if that fails.
  bool Start(HINSTANCE module);
  bool Started() const { return window_ != nullptr; }
  DWORD ThreadId() const { return threadId_; }

  // Runs run at least delay_ms from now, after everything already due by then.
  void Schedule(double delayMs, std::uint64_t tag, std::function<void()> run);
  // Drops the pending deliveries for which drop returns true.
  std::size_t Cancel(const std::function<bool(const Delivery&)>& drop);
  void Clear();
  std::size_t Pending() const { return queue_.Size(); }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void DeliverOne();
  void Arrange();

  HWND window_ = nullptr;
  DWORD threadId_ = 0;
  DeliveryQueue queue_;
  bool delivering_ = false;
  bool messagePosted_ = false;
  bool timerSet_ = false;
};

}  // namespace quarvelin::standin
