# The stand-in's Chromium engine pieces: the browser process, the DevTools
# connection over WinHTTP WebSocket, frames and input. Included by
# standin/CMakeLists.txt.
#
# DevTools messages are read and written with nlohmann/json, which
# quarvelin_standin_core brings (nlohmann_json.cmake).
target_sources(EmbeddedBrowserWebView PRIVATE engine_choice.cpp scripted_engine.cpp)

add_library(quarvelin_standin_chromium STATIC
  chromium_browser.cpp
  chromium_dialog.cpp
  chromium_input.cpp
  chromium_navigation.cpp
  chromium_requests.cpp
  chromium_settings.cpp
  devtools_session.cpp
  devtools_socket.cpp
  frame_image.cpp
  ui_thread_queue.cpp)
target_link_libraries(quarvelin_standin_chromium
  PUBLIC quarvelin_standin_core quarvelin_webview
  PRIVATE winhttp windowscodecs ole32 user32 gdi32)
quarvelin_warnings(quarvelin_standin_chromium)

target_sources(EmbeddedBrowserWebView PRIVATE chromium_engine.cpp)
target_link_libraries(EmbeddedBrowserWebView PRIVATE quarvelin_standin_chromium)
