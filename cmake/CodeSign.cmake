# Authenticode-signs one Windows file in place with osslsigncode.
#
#   cmake -DFILE=<file> -P cmake/CodeSign.cmake
#   cmake -P cmake/CodeSign.cmake <file>          (the form NSIS's !finalize calls)
#   -DLABEL=<name>   what the messages call the file (the uninstaller reaches
#                    this under makensis's scratch name)
#
# The certificate is the release's, named by the environment (or by -D with
# the same names), and never kept in the source tree:
#   QUARVELIN_CODESIGN_PKCS12          a PKCS#12 file (.pfx/.p12) holding certificate chain and key, or
#   QUARVELIN_CODESIGN_CERT            the certificate chain (PEM or DER) and
#   QUARVELIN_CODESIGN_KEY             its private key (PEM or DER)
#   QUARVELIN_CODESIGN_PASSWORD_FILE   optional: a file holding the key's password
#   QUARVELIN_CODESIGN_TIMESTAMP_URL   optional: an RFC 3161 time-stamping server, so the
#                                      signature outlives the certificate
# With none of them the file stays unsigned and this says so loudly; a
# certificate without its key, or a failed signing, stops with an error.
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED FILE)
  math(EXPR _last "${CMAKE_ARGC} - 1")
  set(FILE "${CMAKE_ARGV${_last}}")
endif()
if(NOT EXISTS "${FILE}" OR FILE MATCHES "\\.cmake$")
  message(FATAL_ERROR "CodeSign: no file to sign (got '${FILE}'); give -DFILE=<file> or the file after the script")
endif()

foreach(name PKCS12 CERT KEY PASSWORD_FILE TIMESTAMP_URL DESCRIPTION URL)
  if(NOT QUARVELIN_CODESIGN_${name})
    set(QUARVELIN_CODESIGN_${name} "$ENV{QUARVELIN_CODESIGN_${name}}")
  endif()
endforeach()

if(NOT QUARVELIN_CODESIGN_PKCS12 AND NOT QUARVELIN_CODESIGN_CERT AND NOT QUARVELIN_CODESIGN_KEY)
  get_filename_component(_name "${FILE}" NAME)
  if(LABEL)
    set(_name "${LABEL}")
  endif()
  message(WARNING "\n*** UNSIGNED: ${_name} is NOT code-signed (no QUARVELIN_CODESIGN_CERT/KEY or "
                  "QUARVELIN_CODESIGN_PKCS12 given). Windows will warn players about an unknown publisher. "
                  "Do not publish this build. ***\n")
  return()
endif()

find_program(OSSLSIGNCODE osslsigncode)
if(NOT OSSLSIGNCODE)
  message(FATAL_ERROR "CodeSign: a signing certificate is given but osslsigncode is not installed (scripts/setup installs it)")
endif()

set(_credentials)
if(QUARVELIN_CODESIGN_PKCS12)
  set(_credentials -pkcs12 "${QUARVELIN_CODESIGN_PKCS12}")
elseif(QUARVELIN_CODESIGN_CERT AND QUARVELIN_CODESIGN_KEY)
  set(_credentials -certs "${QUARVELIN_CODESIGN_CERT}" -key "${QUARVELIN_CODESIGN_KEY}")
else()
  message(FATAL_ERROR "CodeSign: QUARVELIN_CODESIGN_CERT and QUARVELIN_CODESIGN_KEY go together; one of them is missing")
endif()
foreach(path IN LISTS _credentials)
  if(NOT path MATCHES "^-" AND NOT EXISTS "${path}")
    message(FATAL_ERROR "CodeSign: '${path}' does not exist")
  endif()
endforeach()
if(QUARVELIN_CODESIGN_PASSWORD_FILE)
  list(APPEND _credentials -readpass "${QUARVELIN_CODESIGN_PASSWORD_FILE}")
endif()
set(_timestamp)
if(QUARVELIN_CODESIGN_TIMESTAMP_URL)
  set(_timestamp -ts "${QUARVELIN_CODESIGN_TIMESTAMP_URL}")
endif()
set(_description)
if(QUARVELIN_CODESIGN_DESCRIPTION)
  set(_description -n "${QUARVELIN_CODESIGN_DESCRIPTION}")
endif()
if(QUARVELIN_CODESIGN_URL)
  list(APPEND _description -i "${QUARVELIN_CODESIGN_URL}")
endif()

# A signature replaces any earlier one; the signed copy replaces the file only
# when signing worked.
set(_signed "${FILE}.signing")
file(REMOVE "${_signed}")
execute_process(
  COMMAND ${OSSLSIGNCODE} sign ${_credentials} -h sha256 ${_description} ${_timestamp} -in "${FILE}" -out "${_signed}"
  RESULT_VARIABLE _result
  OUTPUT_VARIABLE _output
  ERROR_VARIABLE _output)
if(NOT _result EQUAL 0)
  file(REMOVE "${_signed}")
  message(FATAL_ERROR "CodeSign: signing ${FILE} failed:\n${_output}")
endif()
file(RENAME "${_signed}" "${FILE}")
message(STATUS "CodeSign: signed ${FILE}")
