# Web view bring-up, navigation and page messages: quarvelin_host. It drives
# the shell's windows and process-wide state (quarvelin_shell, in app/).
add_library(quarvelin_host STATIC
  ${CMAKE_CURRENT_LIST_DIR}/co_task_string.cpp
  ${CMAKE_CURRENT_LIST_DIR}/navigation_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/navigation_handlers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup_failure_message.cpp
  ${CMAKE_CURRENT_LIST_DIR}/webview_bring_up.cpp)
target_link_libraries(quarvelin_host
  PUBLIC quarvelin_webview_interfaces quarvelin_shell
  PRIVATE quarvelin_pages quarvelin_signing ole32 user32)
quarvelin_warnings(quarvelin_host)
