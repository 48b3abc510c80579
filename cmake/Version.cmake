# Version: what both programs and the installer say about themselves.
#
# The file and product version is the project version plus a build number in
# the fourth place. A release sets the build number
# (-DQUARVELIN_BUILD_NUMBER=<n>); every other build says 0, so a file with a
# fourth part of 0 never left the studio as a release.
set(QUARVELIN_BUILD_NUMBER 0 CACHE STRING "Build number: the fourth part of the file and product version (0-65535)")
if(NOT QUARVELIN_BUILD_NUMBER MATCHES "^(0|[1-9][0-9]*)$" OR QUARVELIN_BUILD_NUMBER GREATER 65535)
  message(FATAL_ERROR "QUARVELIN_BUILD_NUMBER is '${QUARVELIN_BUILD_NUMBER}'; it must be a whole number from 0 to 65535 "
                      "(a Windows version part is 16 bits).")
endif()

set(QUARVELIN_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${QUARVELIN_BUILD_NUMBER}")
set(QUARVELIN_PRODUCT_NAME "Quarvelin")
set(QUARVELIN_COMPANY_NAME "Tavrilo")
# The year of the build; SOURCE_DATE_EPOCH pins it for a reproducible build.
string(TIMESTAMP _quarvelin_year "%Y" UTC)
set(QUARVELIN_COPYRIGHT "Copyright (C) ${_quarvelin_year} ${QUARVELIN_COMPANY_NAME}")
unset(_quarvelin_year)
message(STATUS "Quarvelin version: ${QUARVELIN_VERSION}")

configure_file(${CMAKE_CURRENT_LIST_DIR}/version_info.h.in ${CMAKE_BINARY_DIR}/generated/version_info.h @ONLY)

# quarvelin_version_resource(<target> DESCRIPTION <text>)
# Gives a program the version resource Explorer shows under Properties >
# Details (and Task Manager shows as the program's name: the description).
function(quarvelin_version_resource target)
  cmake_parse_arguments(ARG "" "DESCRIPTION" "" ${ARGN})
  if(NOT ARG_DESCRIPTION)
    message(FATAL_ERROR "quarvelin_version_resource(${target}): DESCRIPTION is required")
  endif()
  set(QUARVELIN_FILE_DESCRIPTION "${ARG_DESCRIPTION}")
  get_target_property(_output_name ${target} OUTPUT_NAME)
  if(NOT _output_name)
    set(_output_name ${target})
  endif()
  set(QUARVELIN_ORIGINAL_FILENAME "${_output_name}.exe")
  set(QUARVELIN_INTERNAL_NAME "${_output_name}")
  string(REPLACE "." "," QUARVELIN_VERSION_COMMAS "${QUARVELIN_VERSION}")
  set(_rc ${CMAKE_BINARY_DIR}/generated/version/${target}_version.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version_info.rc.in ${_rc} @ONLY)
  target_sources(${target} PRIVATE ${_rc})
endfunction()
