# UpdateKeys: where the shell looks for updates, and the public keys an update
# manifest must be signed under.
#
# QUARVELIN_UPDATE_URL: https only; "<HomeUrl>" in it stands for the game's
# origin (the default is <HomeUrl>/desktop/update.json); empty turns updates
# off in this build.
#
# QUARVELIN_UPDATE_PUBLIC_KEY_FILE: a PEM file with a P-256 public key, or a
# ;-list of them while a studio moves from one key to the next. Each is read
# with openssl at configure time; the program carries each key's X and Y.
#
# Result for the rest of the build:
#   QUARVELIN_UPDATE_KEYS_SOURCE       the generated source to compile
#   QUARVELIN_UPDATE_PUBLIC_KEY_PATHS  the key files as absolute paths, in order
#   QUARVELIN_UPDATE_KEYS_INCLUDE_DEV  TRUE when the development public key is among them

set(QUARVELIN_UPDATE_URL "<HomeUrl>/desktop/update.json" CACHE STRING
    "The https URL of the update manifest; <HomeUrl> stands for the game's origin; empty: no updates")
set(QUARVELIN_DEV_UPDATE_PUBLIC_KEY_FILE ${CMAKE_SOURCE_DIR}/config/dev-update-public-key.pem)
set(QUARVELIN_UPDATE_PUBLIC_KEY_FILE ${QUARVELIN_DEV_UPDATE_PUBLIC_KEY_FILE} CACHE STRING
    "PEM file(s) of the P-256 public key(s) update manifests are signed under; a ;-list carries several (key rotation)")

string(REPLACE "<HomeUrl>" "${QUARVELIN_HOME_URL}" QUARVELIN_UPDATE_URL_USED "${QUARVELIN_UPDATE_URL}")
if(NOT QUARVELIN_UPDATE_URL_USED STREQUAL ""
   AND NOT QUARVELIN_UPDATE_URL_USED MATCHES "^[Hh][Tt][Tt][Pp][Ss]://[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]+)?(/[^ \"\\\\#]*)?$")
  message(FATAL_ERROR "QUARVELIN_UPDATE_URL is '${QUARVELIN_UPDATE_URL_USED}', which is not an https URL. "
                      "Updates are fetched over https only; give an https URL, or an empty one to build without updates.")
endif()
if(QUARVELIN_UPDATE_URL_USED STREQUAL "")
  message(STATUS "Quarvelin updates: off in this build (QUARVELIN_UPDATE_URL is empty)")
else()
  message(STATUS "Quarvelin updates: ${QUARVELIN_UPDATE_URL_USED}")
endif()

find_program(QUARVELIN_OPENSSL openssl)
if(NOT QUARVELIN_OPENSSL)
  message(FATAL_ERROR "The build reads the update public keys with openssl, which is missing. On Debian run "
                      "scripts/setup, or: apt-get install openssl; on Windows put the openssl.exe that comes with "
                      "Git for Windows on the PATH, or give -DQUARVELIN_OPENSSL=<path to openssl.exe>.")
endif()

# quarvelin_read_update_public_key(<file> <out-var>): the key's X then Y as 128
# hex digits, or a configure error that names the file.
function(quarvelin_read_update_public_key file out_var)
  if(NOT EXISTS "${file}" OR IS_DIRECTORY "${file}")
    message(FATAL_ERROR "Update public key file '${file}' (QUARVELIN_UPDATE_PUBLIC_KEY_FILE) does not exist or is not a file.")
  endif()
  set(der ${CMAKE_BINARY_DIR}/CMakeFiles/quarvelin-update-key.der)
  execute_process(COMMAND ${QUARVELIN_OPENSSL} ec -pubin -in "${file}" -outform DER -out "${der}"
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE openssl_error)
  set(hex "")
  if(result EQUAL 0)
    file(READ "${der}" hex HEX)
  endif()
  file(REMOVE "${der}")
  # The DER of a P-256 public key in uncompressed form: the SubjectPublicKeyInfo
  # header naming id-ecPublicKey and prime256v1, then 0x04, X and Y.
  set(prefix "3059301306072a8648ce3d020106082a8648ce3d03010703420004")
  string(LENGTH "${hex}" length)
  string(FIND "${hex}" "${prefix}" at)
  if(NOT length EQUAL 182 OR NOT at EQUAL 0)
    string(STRIP "${openssl_error}" openssl_error)
    message(FATAL_ERROR "Update public key file '${file}' (QUARVELIN_UPDATE_PUBLIC_KEY_FILE) is not a PEM file with an "
                        "ECDSA P-256 (prime256v1) public key. Make one from the private key with: "
                        "openssl ec -in <private key>.pem -pubout -out <public key>.pem ${openssl_error}")
  endif()
  string(SUBSTRING "${hex}" 54 128 point)
  set(${out_var} "${point}" PARENT_SCOPE)
endfunction()

if(QUARVELIN_UPDATE_PUBLIC_KEY_FILE STREQUAL "")
  message(FATAL_ERROR "QUARVELIN_UPDATE_PUBLIC_KEY_FILE is empty; give at least one P-256 public key (PEM).")
endif()
quarvelin_read_update_public_key("${QUARVELIN_DEV_UPDATE_PUBLIC_KEY_FILE}" _quarvelin_dev_update_key)
set(QUARVELIN_UPDATE_KEYS_INCLUDE_DEV FALSE)
set(_quarvelin_update_keys "")
set(_quarvelin_update_key_count 0)
set(QUARVELIN_UPDATE_PUBLIC_KEY_PATHS "")
foreach(_quarvelin_key_file IN LISTS QUARVELIN_UPDATE_PUBLIC_KEY_FILE)
  # A relative path counts from the source tree.
  get_filename_component(_quarvelin_key_path "${_quarvelin_key_file}" ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_quarvelin_key_path})
  quarvelin_read_update_public_key("${_quarvelin_key_path}" _quarvelin_key)
  list(APPEND QUARVELIN_UPDATE_PUBLIC_KEY_PATHS "${_quarvelin_key_path}")
  # The development key is recognised by its value, wherever its file lies.
  if(_quarvelin_key STREQUAL _quarvelin_dev_update_key)
    set(QUARVELIN_UPDATE_KEYS_INCLUDE_DEV TRUE)
    message(STATUS "Quarvelin update key: the development key (${_quarvelin_key_path}); not for release builds")
  else()
    message(STATUS "Quarvelin update key: ${_quarvelin_key_path}")
  endif()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _quarvelin_bytes "${_quarvelin_key}")
  string(APPEND _quarvelin_update_keys "    {{${_quarvelin_bytes}}},\n")
  math(EXPR _quarvelin_update_key_count "${_quarvelin_update_key_count} + 1")
endforeach()

string(TOUPPER "${CMAKE_BUILD_TYPE}" _quarvelin_build_type)
set(_quarvelin_update_release_guard "")
if(QUARVELIN_UPDATE_KEYS_INCLUDE_DEV)
  if(_quarvelin_build_type STREQUAL "RELEASE" AND NOT QUARVELIN_ALLOW_DEV_SECRET)
    message(FATAL_ERROR
      "A Release build must not carry the development update key (${QUARVELIN_DEV_UPDATE_PUBLIC_KEY_FILE}): its "
      "private half lies in this source tree, so anyone could sign an update the players' shell would install. Give "
      "the studio's public key with -DQUARVELIN_UPDATE_PUBLIC_KEY_FILE=<P-256 public key PEM>, or pass "
      "-DQUARVELIN_ALLOW_DEV_SECRET=ON to build a Release with the development key anyway.")
  endif()
  if(_quarvelin_build_type STREQUAL "RELEASE")
    message(WARNING "This Release build carries the development update key (QUARVELIN_ALLOW_DEV_SECRET=ON).")
  endif()
  # Multi-configuration generators choose Release only at build time; the
  # generated source then refuses to compile instead.
  if(NOT QUARVELIN_ALLOW_DEV_SECRET)
    set(_quarvelin_update_release_guard
        "#if defined(QUARVELIN_RELEASE_BUILD)\n#error \"A Release build must not carry the development update key: set QUARVELIN_UPDATE_PUBLIC_KEY_FILE, or QUARVELIN_ALLOW_DEV_SECRET=ON\"\n#endif\n")
  endif()
endif()

set(QUARVELIN_UPDATE_KEYS_SOURCE ${CMAKE_BINARY_DIR}/generated/update/carried_update_keys.cpp)
file(CONFIGURE OUTPUT ${QUARVELIN_UPDATE_KEYS_SOURCE} CONTENT
"// Generated at configure time from QUARVELIN_UPDATE_PUBLIC_KEY_FILE. Do not edit.
// The P-256 public keys update manifests are signed under: X then Y of each.
@_quarvelin_update_release_guard@
#include \"update/manifest_signature.h\"

namespace quarvelin {

namespace {
constexpr UpdatePublicKey Keys[@_quarvelin_update_key_count@] = {
@_quarvelin_update_keys@};
}  // namespace

std::span<const UpdatePublicKey> CarriedUpdateKeys() noexcept { return Keys; }

}  // namespace quarvelin
" @ONLY)
unset(_quarvelin_update_keys)
unset(_quarvelin_update_key_count)
unset(_quarvelin_update_release_guard)
unset(_quarvelin_dev_update_key)
unset(_quarvelin_build_type)
