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
  reader_ = std::thread([this] { ReadLoop(); });
  return S_OK;
}

void DevToolsSession::SetEventHandler(EventHandler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  on_event_ = std::move(handler);
}

bool DevToolsSession::connected() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_;
}

void DevToolsSession::Send(const std::string& method, Json params, const std::string& session_id,
                           AnswerHandler on_answer) {
  Json message = Json::object();
  std::int64_t id = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_) {
      if (on_answer) {
        DevToolsAnswer failed;
        failed.error = "not connected";
        on_answer(failed);
      }
      return;
    }
    id = next_id_++;
    pending_[id] = std::move(on_answer);
  }
  message["id"] = id;
  message["method"] = method;
  message["params"] = std::move(params);
  if (!session_id.empty()) message["sessionId"] = session_id;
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
      failed.error = "send failed";
      handler(failed);
    }
  }
}

DevToolsAnswer DevToolsSession::Call(const std::string& method, Json params, const std::string& session_id,
                                     unsigned timeout_ms) {
  struct Waiter {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<DevToolsAnswer> answer;
  };
  auto waiter = std::make_shared<Waiter>();
  Send(method, std::move(params), session_id, [waiter](const DevToolsAnswer& answer) {
    std::lock_guard<std::mutex> lock(waiter->mutex);
    waiter->answer = answer;
    waiter->done.notify_all();
  });
  std::unique_lock<std::mutex> lock(waiter->mutex);
  if (!waiter->done.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return waiter->answer.has_value(); })) {
    DevToolsAnswer late;
    late.error = "no answer in time";
    return late;
  }
  return *waiter->answer;
}

void DevToolsSession::ReadLoop() {
  // Frames are decoded on this thread with the imaging component.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  std::string text;
  while (SUCCEEDED(socket_.Receive(text))) {
    try {
      Dispatch(text);
    } catch (const std::exception&) {
      // A malformed message or a handler's failure must not end the session.
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
  }
  FailPending("connection closed");
  if (SUCCEEDED(com)) CoUninitialize();
}

void DevToolsSession::Dispatch(const std::string& text) {
  const Json message = Json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return;
  if (message.contains("id")) {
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
      answer.error = message["error"].value("message", std::string("error"));
      if (answer.error.empty()) answer.error = "error";
    } else if (message.contains("result")) {
      answer.result = message["result"];
    }
    handler(answer);
    return;
  }
  EventHandler handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    handler = on_event_;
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
    pending.swap(pending_);
  }
  DevToolsAnswer failed;
  failed.error = why;
  for (auto& [id, handler] : pending) {
    if (handler) handler(failed);
  }
}

void DevToolsSession::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
    on_event_ = nullptr;
  }
  socket_.Close();
  if (reader_.joinable()) {
    if (reader_.get_id() == std::this_thread::get_id()) {
      reader_.detach();
    } else {
      reader_.join();
    }
  }
  FailPending("session closed");
}

}  // namespace quarvelin::standin
