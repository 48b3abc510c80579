/*
 * Runs the DevTools protocol over one socket. Connect opens the socket and starts a reader thread.
 * Send numbers each command and files its answer handler in pending_ under that id. The reader
 * matches incoming answers to those ids and passes every other message to the event handler. Call
 * builds a blocking wait on top of Send. When the connection ends, whether the browser ends it or
 * Close does, whatever is still pending is failed.
 */
#include "standin/devtools_session.h"

#include <objbase.h>

#include <utility>
#include <vector>

namespace quarvelin::standin {

DevToolsSession::~DevToolsSession() { Close(); }

HRESULT DevToolsSession::Connect(unsigned short port, const std::wstring& path) {
  const HRESULT result = socket_.Connect(port, path);
  if (FAILED(result)) return result;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
  }
  // open_ is set before the reader starts, so if the browser drops the connection at once, the
  // reader's own reset of open_ to false comes after this one.
  reader_ = std::thread([this] { ReadLoop(); });
  return S_OK;
}

void DevToolsSession::SetLostHandler(std::function<void()> handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  onLost_ = std::move(handler);
}

void DevToolsSession::SetEventHandler(EventHandler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  onEvent_ = std::move(handler);
}

bool DevToolsSession::Connected() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_;
}

void DevToolsSession::Send(const std::string& method, Json params, const std::string& sessionId,
                           AnswerHandler onAnswer) {
  Json message = Json::object();
  std::int64_t id = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // When not connected, the handler runs at once on the caller's thread with an error, not on
    // the reader thread.
    if (!open_) {
      if (onAnswer) {
        DevToolsAnswer failed;
        failed.Error = "not connected";
        onAnswer(failed);
      }
      return;
    }
    id = nextId_++;
    // The handler is filed before the send, so an answer that arrives before Send returns already
    // finds it.
    pending_[id] = std::move(onAnswer);
  }
  message["id"] = id;
  message["method"] = method;
  message["params"] = std::move(params);
  if (!sessionId.empty()) message["sessionId"] = sessionId;
  // On a failed send, the handler is taken back only if it is still pending. If an answer or
  // FailPending already took it, nothing more runs.
  if (FAILED(socket_.Send(message.dump()))) {
    AnswerHandler handler;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto found = pending_.find(id);
      if (found != pending_.end()) {
        handler = std::move(found->second);
        pending_.erase(found);
      }
    }
    if (handler) {
      DevToolsAnswer failed;
      failed.Error = "send failed";
      handler(failed);
    }
  }
}

DevToolsAnswer DevToolsSession::Call(const std::string& method, Json params, const std::string& sessionId,
                                     unsigned timeoutMs) {
  struct Waiter {
    std::mutex Mutex;
    std::condition_variable Done;
    std::optional<DevToolsAnswer> Answer;
  };
  auto waiter = std::make_shared<Waiter>();
  // The waiter is shared with the handler, so an answer that arrives after the timeout still
  // writes into live memory after Call has returned.
  Send(method, std::move(params), sessionId, [waiter](const DevToolsAnswer& answer) {
    std::lock_guard<std::mutex> lock(waiter->Mutex);
    waiter->Answer = answer;
    waiter->Done.notify_all();
  });
  std::unique_lock<std::mutex> lock(waiter->Mutex);
  // wait_for with a predicate returns false only when the time runs out with no answer. A later
  // answer is then kept only by the waiter and is dropped with it.
  if (!waiter->Done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return waiter->Answer.has_value(); })) {
    DevToolsAnswer late;
    late.Error = "no answer in time";
    return late;
  }
  return *waiter->Answer;
}

void DevToolsSession::ReadLoop() {
  // Frames are decoded on this thread with the imaging component.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  std::string text;
  // Any receive failure ends the loop, including the one caused by Close closing the socket.
  while (SUCCEEDED(socket_.Receive(text))) {
    try {
      Dispatch(text);
    } catch (const std::exception&) {
      // A malformed message or a handler's failure must not end the session.
    }
  }
  std::function<void()> lost;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
    // The lost handler is skipped once Close has set closing_, so it runs only when the browser
    // ended the connection.
    if (!closing_) lost = onLost_;
  }
  FailPending("connection closed");
  if (lost) lost();
  if (SUCCEEDED(com)) CoUninitialize();
}

void DevToolsSession::Dispatch(const std::string& text) {
  // Parsed without exceptions; text that is not a JSON object is ignored.
  const Json message = Json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return;
  if (message.contains("id")) {
    // An id that is not an integer makes get throw; ReadLoop catches the exception and keeps
    // reading.
    const std::int64_t id = message["id"].get<std::int64_t>();
    AnswerHandler handler;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto found = pending_.find(id);
      if (found == pending_.end()) return;
      handler = std::move(found->second);
      pending_.erase(found);
    }
    if (!handler) return;
    DevToolsAnswer answer;
    if (message.contains("error")) {
      // An error object such as {"message":""} still yields Error "error", so Ok() is false for
      // every error answer.
      answer.Error = message["error"].value("message", std::string("error"));
      if (answer.Error.empty()) answer.Error = "error";
    } else if (message.contains("result")) {
      answer.Result = message["result"];
    }
    handler(answer);
    return;
  }
  EventHandler handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The handler is copied under the lock and called outside it, so it may call Send without
    // blocking on mutex_.
    handler = onEvent_;
  }
  if (handler && message.contains("method")) {
    handler(message["method"].get<std::string>(), message.value("params", Json::object()),
            message.value("sessionId", std::string()));
  }
}

void DevToolsSession::FailPending(const std::string& why) {
  std::map<std::int64_t, AnswerHandler> pending;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Handlers are swapped out under the lock and run outside it, so a handler that sends again
    // cannot deadlock.
    pending.swap(pending_);
  }
  DevToolsAnswer failed;
  failed.Error = why;
  for (auto& [id, handler] : pending) {
    if (handler) handler(failed);
  }
}

void DevToolsSession::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Callbacks are cleared under the lock, so none is copied after this point, and closing_ stops
    // the reader from running the lost handler.
    closing_ = true;
    onLost_ = nullptr;
    open_ = false;
    onEvent_ = nullptr;
  }
  // Closing the socket makes the reader's blocked Receive fail, which ends ReadLoop.
  socket_.Close();
  if (reader_.joinable()) {
    // A Close made on the reader thread itself, from inside a handler, cannot join that thread, so
    // the thread is detached instead.
    if (reader_.get_id() == std::this_thread::get_id()) {
      reader_.detach();
    } else {
      reader_.join();
    }
  }
  FailPending("session closed");
}

}  // namespace quarvelin::standin
