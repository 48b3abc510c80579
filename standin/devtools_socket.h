// One WebSocket to a browser's DevTools port on loopback, over WinHTTP. One
// thread may be blocked in Receive while others Send (sends are serialised
// here); Close wakes a blocked Receive.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>

namespace quarvelin::standin {

class DevToolsSocket {
 public:
  DevToolsSocket() = default;
  ~DevToolsSocket();
  DevToolsSocket(const DevToolsSocket&) = delete;
  DevToolsSocket& operator=(const DevToolsSocket&) = delete;

  // Connects to ws://127.0.0.1:<port><path>.
  HRESULT Connect(unsigned short port, const std::wstring& path);
  // One text message, whole.
  HRESULT Send(const std::string& text);
  // Blocks until one whole message has arrived (it may come in several
  // fragments); a failure once the socket is closed or broken.
  HRESULT Receive(std::string& text);
  void Close();

 private:
  std::mutex sendMutex_;
  void* session_ = nullptr;  // HINTERNET, kept out of this header
  void* connection_ = nullptr;
  void* socket_ = nullptr;
};

}  // namespace quarvelin::standin
