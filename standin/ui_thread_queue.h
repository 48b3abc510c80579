// Work handed from any thread to the thread that created the queue, run there
// from its message loop (a message-only window is posted a message). Once the
// queue is gone, what was pending is dropped.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace quarvelin::standin {

class UiThreadQueue {
 public:
  UiThreadQueue() = default;
  ~UiThreadQueue();
  UiThreadQueue(const UiThreadQueue&) = delete;
  UiThreadQueue& operator=(const UiThreadQueue&) = delete;

  bool Create(HMODULE module);
  // Any thread.
  void Post(std::function<void()> work);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void RunPending();

  struct Shared {
    std::mutex Mutex;
    std::deque<std::function<void()>> work;
    HWND Window = nullptr;
  };
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace quarvelin::standin
