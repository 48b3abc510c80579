// The DevTools protocol over one socket: numbered commands with their
// answers, and events, both read by a thread of the session's own. Answers
// and events are handed over on that thread; whoever needs them on another
// thread passes them on (see UiThreadQueue).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "standin/devtools_socket.h"

namespace quarvelin::standin {

using Json = nlohmann::ordered_json;

// A command's outcome: result, or the protocol's error message (or a
// transport failure) in error.
struct DevToolsAnswer {
  Json Result = Json::object();
  std::string Error;
  bool Ok() const { return Error.empty(); }
};

class DevToolsSession {
 public:
  using AnswerHandler = std::function<void(const DevToolsAnswer&)>;
  // method, params, sessionId ("" for the browser's own)
  using EventHandler = std::function<void(const std::string&, const Json&, const std::string&)>;

  DevToolsSession() = default;
  ~DevToolsSession();
  DevToolsSession(const DevToolsSession&) = delete;
  DevToolsSession& operator=(const DevToolsSession&) = delete;

  HRESULT Connect(unsigned short port, const std::wstring& path);
  void SetEventHandler(EventHandler handler);
  // Runs on the reading thread when the browser ends the connection (not
  // when Close does): the browser has gone.
  void SetLostHandler(std::function<void()> handler);

  // Sends a command; on_answer (may be empty) runs on the reading thread.
  void Send(const std::string& method, Json params, const std::string& sessionId = {},
            AnswerHandler onAnswer = {});
  // Sends and waits up to timeout_ms for the answer.
  DevToolsAnswer Call(const std::string& method, Json params, const std::string& sessionId = {},
                      unsigned timeoutMs = 10000);

  // Stops reading and closes the socket; pending answers fail.
  void Close();
  bool Connected() const;

 private:
  void ReadLoop();
  void Dispatch(const std::string& text);
  void FailPending(const std::string& why);

  DevToolsSocket socket_;
  mutable std::mutex mutex_;
  std::map<std::int64_t, AnswerHandler> pending_;
  EventHandler onEvent_;
  std::function<void()> onLost_;
  bool closing_ = false;
  std::int64_t nextId_ = 1;
  bool open_ = false;
  std::thread reader_;
};

}  // namespace quarvelin::standin
