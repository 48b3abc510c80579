# The stand-in's Chromium engine pieces: the browser process, the DevTools
# connection over WinHTTP WebSocket, frames and input. Included by
# standin/CMakeLists.txt.
#
# DevTools messages are read and written with nlohmann/json (Debian's
# nlohmann-json3-dev, header-only). Only its nlohmann/ folder goes on the
# include path, through a folder in the build tree: /usr/include itself would
# let the Linux C library's headers shadow MinGW's.
find_path(QUARVELIN_NLOHMANN_INCLUDE nlohmann/json.hpp
  PATHS /usr/include /usr/local/include
  NO_CMAKE_FIND_ROOT_PATH)
target_sources(EmbeddedBrowserWebView PRIVATE engine_choice.cpp scripted_engine.cpp)
if(NOT QUARVELIN_NLOHMANN_INCLUDE)
  # A studio machine without it still gets the scripted stand-in.
  message(STATUS "nlohmann/json.hpp not found (Debian: nlohmann-json3-dev; or set QUARVELIN_NLOHMANN_INCLUDE): "
                 "the stand-in is built without its Chromium engine")
  target_compile_definitions(EmbeddedBrowserWebView PRIVATE QUARVELIN_STANDIN_WITHOUT_CHROMIUM)
  return()
endif()
set(QUARVELIN_THIRD_PARTY_INCLUDE ${CMAKE_BINARY_DIR}/third_party/include)
file(MAKE_DIRECTORY ${QUARVELIN_THIRD_PARTY_INCLUDE})
if(NOT EXISTS ${QUARVELIN_THIRD_PARTY_INCLUDE}/nlohmann/json.hpp)
  file(CREATE_LINK ${QUARVELIN_NLOHMANN_INCLUDE}/nlohmann ${QUARVELIN_THIRD_PARTY_INCLUDE}/nlohmann
       SYMBOLIC COPY_ON_ERROR)
endif()

add_library(quarvelin_standin_chromium STATIC
  chromium_browser.cpp
  chromium_input.cpp
  chromium_requests.cpp
  chromium_settings.cpp
  devtools_session.cpp
  devtools_socket.cpp
  frame_image.cpp
  ui_thread_queue.cpp)
target_include_directories(quarvelin_standin_chromium SYSTEM PUBLIC ${QUARVELIN_THIRD_PARTY_INCLUDE})
target_link_libraries(quarvelin_standin_chromium
  PUBLIC quarvelin_standin_core quarvelin_webview
  PRIVATE winhttp windowscodecs ole32 user32 gdi32)
quarvelin_warnings(quarvelin_standin_chromium)

target_sources(EmbeddedBrowserWebView PRIVATE chromium_engine.cpp)
target_link_libraries(EmbeddedBrowserWebView PRIVATE quarvelin_standin_chromium)
