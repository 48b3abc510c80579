# Web view bring-up, navigation and page messages. (Filled in with the shell.)
add_library(quarvelin_host INTERFACE)
target_link_libraries(quarvelin_host INTERFACE quarvelin_webview_interfaces quarvelin_pages quarvelin_signing)
