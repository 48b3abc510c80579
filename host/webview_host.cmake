# Web view bring-up, navigation and page messages: quarvelin_host. It drives
# the windows through their handles in the process-wide state and tells the
# main window about a failed start with a window message.
add_library(quarvelin_host STATIC
  ${CMAKE_CURRENT_LIST_DIR}/navigation_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/navigation_handlers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resize_to_client_area.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup_failure_message.cpp
  ${CMAKE_CURRENT_LIST_DIR}/webview_bring_up.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_request_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_requests.cpp)
target_link_libraries(quarvelin_host
  PUBLIC quarvelin_webview quarvelin_state
  PRIVATE quarvelin_pages quarvelin_signing ole32 user32 shell32)
quarvelin_warnings(quarvelin_host)
