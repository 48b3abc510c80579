# Request signing. (Filled in with the signer.)
add_library(quarvelin_signing INTERFACE)
target_link_libraries(quarvelin_signing INTERFACE quarvelin_webview_interfaces quarvelin_pages)
