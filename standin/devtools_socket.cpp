#include "standin/devtools_socket.h"

#include <winhttp.h>

#include <vector>

namespace quarvelin::standin {

namespace {

HRESULT LastError() { return HRESULT_FROM_WIN32(GetLastError()); }

// The handle is nulled after closing, so a second Close, such as the destructor's after an
// explicit one, does nothing.
void CloseInternet(void*& handle) {
  if (handle != nullptr) WinHttpCloseHandle(handle);
  handle = nullptr;
}

}  // namespace

DevToolsSocket::~DevToolsSocket() { Close(); }

HRESULT DevToolsSocket::Connect(unsigned short port, const std::wstring& path) {
  session_ = WinHttpOpen(L"QuarvelinStandIn", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                         WINHTTP_NO_PROXY_BYPASS, 0);
  if (session_ == nullptr) return LastError();
  connection_ = WinHttpConnect(session_, L"127.0.0.1", port, 0);
  // On an early failure, the handles already opened stay in the members and are released later by
  // Close or the destructor.
  if (connection_ == nullptr) return LastError();
  HINTERNET request = WinHttpOpenRequest(connection_, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                         WINHTTP_DEFAULT_ACCEPT_TYPES, 0);
  if (request == nullptr) return LastError();
  HRESULT result = S_OK;
  if (!WinHttpSetOption(request, WINHTTP_OPTION_UPGRADE_TO_WEB_SOCKET, nullptr, 0) ||
      !WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, nullptr, 0, 0, 0) ||
      !WinHttpReceiveResponse(request, nullptr)) {
    result = LastError();
  } else {
    socket_ = WinHttpWebSocketCompleteUpgrade(request, 0);
    if (socket_ == nullptr) result = LastError();
  }
  // The request handle serves only the upgrade, so it is closed whether or not the upgrade
  // succeeded.
  WinHttpCloseHandle(request);
  return result;
}

HRESULT DevToolsSocket::Send(const std::string& text) {
  std::lock_guard<std::mutex> lock(sendMutex_);
  if (socket_ == nullptr) return HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE);
  const DWORD error = WinHttpWebSocketSend(socket_, WINHTTP_WEB_SOCKET_UTF8_MESSAGE_BUFFER_TYPE,
                                           const_cast<char*>(text.data()), static_cast<DWORD>(text.size()));
  // WinHttpWebSocketSend returns a Win32 code; ERROR_SUCCESS maps to S_OK.
  return HRESULT_FROM_WIN32(error);
}

HRESULT DevToolsSocket::Receive(std::string& text) {
  text.clear();
  // Each read takes up to 64 KiB. A longer message arrives as fragment buffer types, which are
  // appended until a whole-message type ends it.
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    HINTERNET socket = socket_;
    if (socket == nullptr) return HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE);
    DWORD read = 0;
    WINHTTP_WEB_SOCKET_BUFFER_TYPE type{};
    const DWORD error = WinHttpWebSocketReceive(socket, buffer.data(), static_cast<DWORD>(buffer.size()), &read, &type);
    if (error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(error);
    // A close frame from the browser is reported as a failure, which ends the session's read loop.
    if (type == WINHTTP_WEB_SOCKET_CLOSE_BUFFER_TYPE) return HRESULT_FROM_WIN32(ERROR_CONNECTION_ABORTED);
    text.append(buffer.data(), read);
    if (type == WINHTTP_WEB_SOCKET_UTF8_MESSAGE_BUFFER_TYPE || type == WINHTTP_WEB_SOCKET_BINARY_MESSAGE_BUFFER_TYPE) {
      return S_OK;
    }
  }
}

void DevToolsSocket::Close() {
  std::lock_guard<std::mutex> lock(sendMutex_);
  CloseInternet(socket_);
  CloseInternet(connection_);
  CloseInternet(session_);
}

}  // namespace quarvelin::standin
