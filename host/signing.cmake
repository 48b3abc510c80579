# Request signing: quarvelin_signing.
#
# The signer reaches CNG through a table of its functions (cng_functions.h):
# bcrypt.dll is loaded on the first signing, from the system folder, instead
# of being imported by every program at start-up. A program that sets the
# target property QUARVELIN_FAKE_CNG (a test bringing its own BCrypt*
# functions, to make each CNG call fail on demand) gets a table of the
# functions it is linked with instead.
add_library(quarvelin_signing STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/compute_signature.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/request_signer.cpp
  ${QUARVELIN_SCRAMBLED_SECRET_SOURCE})
add_library(quarvelin_cng_system STATIC ${CMAKE_CURRENT_SOURCE_DIR}/cng_system.cpp)
add_library(quarvelin_cng_linked STATIC ${CMAKE_CURRENT_SOURCE_DIR}/cng_linked.cpp)
foreach(cng quarvelin_cng_system quarvelin_cng_linked)
  target_link_libraries(${cng} PRIVATE quarvelin_config quarvelin_base)
  quarvelin_warnings(${cng})
endforeach()
target_link_libraries(quarvelin_signing
  PUBLIC quarvelin_webview
  INTERFACE $<IF:$<BOOL:$<TARGET_PROPERTY:QUARVELIN_FAKE_CNG>>,quarvelin_cng_linked,quarvelin_cng_system>)
# Lets the generated secret refuse a Release of a multi-configuration build
# that still carries the development secret.
target_compile_definitions(quarvelin_signing PRIVATE $<$<CONFIG:Release>:QUARVELIN_RELEASE_BUILD>)
quarvelin_warnings(quarvelin_signing)
