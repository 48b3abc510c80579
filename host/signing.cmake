# Request signing: quarvelin_signing.
#
# The signer calls CNG (bcrypt) directly. Every program that links the signer
# gets the system's bcrypt, except one that sets the target property
# QUARVELIN_FAKE_CNG: a test program that brings its own BCrypt* functions to
# make each CNG call fail on demand.
add_library(quarvelin_signing STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/compute_signature.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/request_signer.cpp
  ${QUARVELIN_SCRAMBLED_SECRET_SOURCE})
target_link_libraries(quarvelin_signing
  PUBLIC quarvelin_webview
  INTERFACE $<$<NOT:$<BOOL:$<TARGET_PROPERTY:QUARVELIN_FAKE_CNG>>>:bcrypt>)
# Lets the generated secret refuse a Release of a multi-configuration build
# that still carries the development secret.
target_compile_definitions(quarvelin_signing PRIVATE $<$<CONFIG:Release>:QUARVELIN_RELEASE_BUILD>)
quarvelin_warnings(quarvelin_signing)
