#include "standin/delivery_pump.h"

#include <cmath>

#include "standin/journal.h"
#include "standin/message_window.h"

namespace quarvelin::standin {

namespace {

constexpr wchar_t PumpClassName[] = L"QuarvelinStandInDeliveries";
constexpr UINT DeliverMessage = WM_APP + 1;
constexpr UINT_PTR DeliverTimer = 1;

}  // namespace

DeliveryPump::~DeliveryPump() {
  // At process end the window goes with the thread; only a pump torn down on
  // its own thread destroys it.
  if (window_ != nullptr && GetCurrentThreadId() == threadId_) DestroyWindow(window_);
}

bool DeliveryPump::Start(HINSTANCE module) {
  if (window_ != nullptr) return true;
  window_ = CreateMessageWindow(module, PumpClassName, &DeliveryPump::WindowProc, this);
  if (window_ == nullptr) return false;
  threadId_ = GetCurrentThreadId();
  return true;
}

void DeliveryPump::Schedule(double delayMs, std::uint64_t tag, std::function<void()> run) {
  queue_.Add(MillisecondsSinceLoad() + (delayMs > 0 ? delayMs : 0), tag, std::move(run));
  Arrange();
}

std::size_t DeliveryPump::Cancel(const std::function<bool(const Delivery&)>& drop) {
  const std::size_t removed = queue_.RemoveIf(drop);
  Arrange();
  return removed;
}

void DeliveryPump::Clear() {
  queue_.Clear();
  Arrange();
}

void DeliveryPump::Arrange() {
  if (window_ == nullptr || delivering_ || messagePosted_) return;
  const auto next = queue_.NextDue();
  if (!next) {
    if (timerSet_) KillTimer(window_, DeliverTimer);
    timerSet_ = false;
    return;
  }
  const double wait = *next - MillisecondsSinceLoad();
  if (wait <= 0) {
    if (timerSet_) KillTimer(window_, DeliverTimer);
    timerSet_ = false;
    messagePosted_ = PostMessageW(window_, DeliverMessage, 0, 0) != FALSE;
    return;
  }
  // SetTimer replaces an earlier timer of the same id, so the earliest item wins.
  SetTimer(window_, DeliverTimer, static_cast<UINT>(std::ceil(wait)), nullptr);
  timerSet_ = true;
}

void DeliveryPump::DeliverOne() {
  if (delivering_) return;  // a handler is pumping messages; its delivery finishes first
  auto delivery = queue_.TakeDue(MillisecondsSinceLoad());
  if (delivery) {
    delivering_ = true;
    delivery->Run();
    delivery.reset();  // the references the delivery held go before the next one
    delivering_ = false;
  }
  Arrange();
}

LRESULT CALLBACK DeliveryPump::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* pump = MessageWindowOwner<DeliveryPump>(window);
  if (pump != nullptr && message == DeliverMessage) {
    pump->messagePosted_ = false;
    pump->DeliverOne();
    return 0;
  }
  if (pump != nullptr && message == WM_TIMER && wparam == DeliverTimer) {
    KillTimer(window, DeliverTimer);
    pump->timerSet_ = false;
    pump->DeliverOne();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace quarvelin::standin
