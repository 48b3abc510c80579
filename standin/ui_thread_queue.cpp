/*
 * Runs closures on the thread that created the queue's message-only window. Post appends under the
 * mutex and posts RunMessage only when the deque was empty. Each RunMessage runs one item and
 * posts again if more remain. Destruction takes the window out, clears the deque and destroys the
 * window, so any later Post drops its work.
 */
#include "standin/ui_thread_queue.h"

#include "standin/message_window.h"

namespace quarvelin::standin {

namespace {

constexpr wchar_t QueueClassName[] = L"QuarvelinStandInEngineQueue";
constexpr UINT RunMessage = WM_APP + 7;

}  // namespace

UiThreadQueue::~UiThreadQueue() {
  HWND window = nullptr;
  {
    std::lock_guard<std::mutex> lock(shared_->Mutex);
    // Clearing the window under the lock makes a Post racing with destruction see null and drop
    // its closure.
    window = shared_->Window;
    shared_->Window = nullptr;
    shared_->work.clear();
  }
  if (window != nullptr) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
  }
}

bool UiThreadQueue::Create(HMODULE module) {
  HWND window = CreateMessageWindow(module, QueueClassName, &UiThreadQueue::WindowProc, this);
  if (window == nullptr) return false;
  std::lock_guard<std::mutex> lock(shared_->Mutex);
  shared_->Window = window;
  return true;
}

void UiThreadQueue::Post(std::function<void()> work) {
  std::lock_guard<std::mutex> lock(shared_->Mutex);
  // Before Create succeeds, and after destruction, work is dropped without notice.
  if (shared_->Window == nullptr) return;
  const bool wasEmpty = shared_->work.empty();
  shared_->work.push_back(std::move(work));
  if (wasEmpty) PostMessageW(shared_->Window, RunMessage, 0, 0);
}

void UiThreadQueue::RunPending() {
  // One item per message, so each runs from the message loop on its own.
  std::function<void()> work;
  bool more = false;
  {
    std::lock_guard<std::mutex> lock(shared_->Mutex);
    if (shared_->work.empty()) return;
    work = std::move(shared_->work.front());
    shared_->work.pop_front();
    more = !shared_->work.empty();
    // The next message is posted before this item runs, so later items still run if this one pumps
    // messages or throws.
    if (more) PostMessageW(shared_->Window, RunMessage, 0, 0);
  }
  // Run outside the lock, so the closure may call Post without deadlocking.
  if (work) work();
}

LRESULT CALLBACK UiThreadQueue::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == RunMessage) {
    auto* queue = MessageWindowOwner<UiThreadQueue>(window);
    // With no owner, the message is swallowed and nothing runs.
    if (queue != nullptr) queue->RunPending();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace quarvelin::standin
