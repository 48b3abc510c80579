# SigningSecret: the 64-byte HMAC key the shell signs its requests with.
#
# The key comes from a file of 128 hex characters, read at configure time. The
# build writes it into the program only scrambled (every byte XOR 0x5A), in a
# generated source that holds nothing but ScrambledSigningSecret. The plain
# value is never written anywhere by the build: not into the cache (only the
# file's path is cached), not into a generated file, not into the configure log.
#
# Result for the rest of the build:
#   QUARVELIN_SCRAMBLED_SECRET_SOURCE  the generated source to compile
#   QUARVELIN_SIGNING_SECRET_PATH      the secret file in use, as an absolute path
#   QUARVELIN_SIGNING_SECRET_IS_DEV    TRUE when the development secret is used
#   QUARVELIN_DOCTOR_SIGNS             TRUE when quarvelin-doctor has its sign command

set(QUARVELIN_DEV_SIGNING_SECRET_FILE ${CMAKE_SOURCE_DIR}/config/dev-signing-secret.hex)
set(QUARVELIN_SIGNING_SECRET_FILE ${QUARVELIN_DEV_SIGNING_SECRET_FILE} CACHE FILEPATH
    "File holding the 64-byte request signing secret as 128 hex characters (must match the game server's)")
option(QUARVELIN_ALLOW_DEV_SECRET "Allow a Release build to carry the development signing secret" OFF)

# quarvelin_read_signing_secret(<file> <out-var>): the file's 128 hex digits, or
# a configure error that names the file and what is wrong with it.
function(quarvelin_read_signing_secret file out_var)
  if(NOT EXISTS "${file}" OR IS_DIRECTORY "${file}")
    message(FATAL_ERROR "Signing secret file '${file}' (QUARVELIN_SIGNING_SECRET_FILE) does not exist or is not a file.")
  endif()
  file(READ "${file}" text)
  string(STRIP "${text}" text)
  string(LENGTH "${text}" length)
  if(NOT length EQUAL 128)
    message(FATAL_ERROR
      "Signing secret file '${file}' (QUARVELIN_SIGNING_SECRET_FILE) holds ${length} characters after trimming "
      "surrounding whitespace; it must hold exactly 128 hex characters (64 bytes).")
  endif()
  if(NOT text MATCHES "^[0-9A-Fa-f]+$")
    string(REGEX MATCH "[^0-9A-Fa-f]" offender "${text}")
    string(FIND "${text}" "${offender}" position)
    math(EXPR position "${position} + 1")
    # The offending character is not named: it sits among the secret's digits.
    message(FATAL_ERROR
      "Signing secret file '${file}' (QUARVELIN_SIGNING_SECRET_FILE) has a character that is not a hex digit "
      "at position ${position}; it must hold exactly 128 hex characters (0-9, a-f, A-F) and nothing else "
      "except surrounding whitespace.")
  endif()
  string(TOLOWER "${text}" text)
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# A relative path counts from the source tree.
get_filename_component(QUARVELIN_SIGNING_SECRET_PATH "${QUARVELIN_SIGNING_SECRET_FILE}" ABSOLUTE
                       BASE_DIR ${CMAKE_SOURCE_DIR})
set(_quarvelin_secret_file ${QUARVELIN_SIGNING_SECRET_PATH})
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${_quarvelin_secret_file} ${QUARVELIN_DEV_SIGNING_SECRET_FILE})

quarvelin_read_signing_secret("${_quarvelin_secret_file}" _quarvelin_secret_hex)
quarvelin_read_signing_secret("${QUARVELIN_DEV_SIGNING_SECRET_FILE}" _quarvelin_dev_secret_hex)

# The development secret is recognised by its value, wherever the file lies.
if(_quarvelin_secret_hex STREQUAL _quarvelin_dev_secret_hex)
  set(QUARVELIN_SIGNING_SECRET_IS_DEV TRUE)
else()
  set(QUARVELIN_SIGNING_SECRET_IS_DEV FALSE)
endif()
unset(_quarvelin_dev_secret_hex)

# quarvelin-doctor sign prints valid headers for any second, past or future.
# With the studio's secret inside, anyone who installed the game could forge
# requests with it; so only a build with the development secret has the
# command, and the doctor of any other build carries no secret at all.
set(QUARVELIN_DOCTOR_SIGNS ${QUARVELIN_SIGNING_SECRET_IS_DEV})

string(TOUPPER "${CMAKE_BUILD_TYPE}" _quarvelin_build_type)
if(QUARVELIN_SIGNING_SECRET_IS_DEV)
  if(_quarvelin_build_type STREQUAL "RELEASE" AND NOT QUARVELIN_ALLOW_DEV_SECRET)
    message(FATAL_ERROR
      "A Release build must not carry the development signing secret (${QUARVELIN_DEV_SIGNING_SECRET_FILE}): "
      "the game server would accept any client built from this source tree. Give the production secret with "
      "-DQUARVELIN_SIGNING_SECRET_FILE=<file of 128 hex characters>, or pass -DQUARVELIN_ALLOW_DEV_SECRET=ON "
      "to build a Release with the development secret anyway.")
  endif()
  message(STATUS "Quarvelin signing secret: the development secret (${QUARVELIN_DEV_SIGNING_SECRET_FILE}); "
                 "not for release builds")
  if(_quarvelin_build_type STREQUAL "RELEASE")
    message(WARNING "This Release build carries the development signing secret (QUARVELIN_ALLOW_DEV_SECRET=ON).")
  endif()
else()
  message(STATUS "Quarvelin signing secret: from ${_quarvelin_secret_file}")
endif()

# The scrambled bytes, sixteen to a line.
set(_quarvelin_scrambled "")
foreach(index RANGE 0 63)
  math(EXPR offset "${index} * 2")
  string(SUBSTRING "${_quarvelin_secret_hex}" ${offset} 2 digits)
  math(EXPR byte "(0x${digits}) ^ 0x5A" OUTPUT_FORMAT HEXADECIMAL)
  string(APPEND _quarvelin_scrambled "${byte},")
  math(EXPR column "${index} % 16")
  if(column EQUAL 15)
    string(APPEND _quarvelin_scrambled "\n    ")
  else()
    string(APPEND _quarvelin_scrambled " ")
  endif()
endforeach()
string(STRIP "${_quarvelin_scrambled}" _quarvelin_scrambled)
unset(_quarvelin_secret_hex)

# Multi-configuration generators choose Release only at build time; the
# generated source then refuses to compile instead (HomeUrl.cmake's guard
# against the placeholder origin comes first).
if(QUARVELIN_SIGNING_SECRET_IS_DEV AND NOT QUARVELIN_ALLOW_DEV_SECRET)
  string(APPEND QUARVELIN_RELEASE_GUARDS
      "#if defined(QUARVELIN_RELEASE_BUILD)\n#error \"A Release build must not carry the development signing secret: set QUARVELIN_SIGNING_SECRET_FILE, or QUARVELIN_ALLOW_DEV_SECRET=ON\"\n#endif\n")
endif()
set(_quarvelin_release_guard "${QUARVELIN_RELEASE_GUARDS}")

set(QUARVELIN_SCRAMBLED_SECRET_SOURCE ${CMAKE_BINARY_DIR}/generated/signing/scrambled_signing_secret.cpp)
file(CONFIGURE OUTPUT ${QUARVELIN_SCRAMBLED_SECRET_SOURCE} CONTENT
"// Generated at configure time from QUARVELIN_SIGNING_SECRET_FILE. Do not edit.
// The signing secret, every byte XOR 0x5A; see host/signing_secret.h.
@_quarvelin_release_guard@
#include \"host/signing_secret.h\"

namespace quarvelin {

extern const unsigned char ScrambledSigningSecret[SigningSecretSize] = {
    @_quarvelin_scrambled@
};

}  // namespace quarvelin
" @ONLY)
unset(_quarvelin_scrambled)
unset(_quarvelin_release_guard)
unset(_quarvelin_build_type)
unset(_quarvelin_secret_file)
