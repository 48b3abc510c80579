# nlohmann/json (header-only): the stand-in reads its scenario and the
# DevTools messages with it, and the tests read the journal back with it.
# Included by standin/CMakeLists.txt; gives the target quarvelin_nlohmann_json.
#
# Found in this order, and the configure step stops when neither works:
#  1. find_package(nlohmann_json): Debian's nlohmann-json3-dev (scripts/setup
#     installs it), vcpkg's nlohmann-json through vcpkg's toolchain file, or
#     any install named by CMAKE_PREFIX_PATH or nlohmann_json_DIR;
#  2. with -DQUARVELIN_FETCH_NLOHMANN_JSON=ON, downloaded from the project's
#     repository at configure time by FetchContent (a studio that opts in).
option(QUARVELIN_FETCH_NLOHMANN_JSON
       "Download nlohmann/json at configure time when find_package finds none" OFF)
set(QUARVELIN_NLOHMANN_JSON_MIN_VERSION 3.11)
set(QUARVELIN_NLOHMANN_JSON_FETCH_TAG v3.11.2)

# The headers are the same for every target, so a cross build takes the build
# machine's own copy: Debian's package lies outside the MinGW root.
find_package(nlohmann_json ${QUARVELIN_NLOHMANN_JSON_MIN_VERSION} CONFIG QUIET NO_CMAKE_FIND_ROOT_PATH)

add_library(quarvelin_nlohmann_json INTERFACE)
if(nlohmann_json_FOUND AND CMAKE_CROSSCOMPILING)
  # Only its nlohmann/ folder goes on the include path, through a folder in the
  # build tree: the build machine's /usr/include would let its C library's
  # headers shadow MinGW's.
  get_target_property(_quarvelin_json_dirs nlohmann_json::nlohmann_json INTERFACE_INCLUDE_DIRECTORIES)
  set(_quarvelin_json_headers "")
  foreach(_dir IN LISTS _quarvelin_json_dirs)
    if(NOT _quarvelin_json_headers AND EXISTS ${_dir}/nlohmann/json.hpp)
      set(_quarvelin_json_headers ${_dir}/nlohmann)
    endif()
  endforeach()
  if(NOT _quarvelin_json_headers)
    message(FATAL_ERROR "nlohmann_json found at ${nlohmann_json_DIR}, but no nlohmann/json.hpp in its include "
                        "folders (${_quarvelin_json_dirs})")
  endif()
  set(_quarvelin_json_include ${CMAKE_BINARY_DIR}/third_party/include)
  file(MAKE_DIRECTORY ${_quarvelin_json_include})
  if(NOT EXISTS ${_quarvelin_json_include}/nlohmann/json.hpp)
    file(CREATE_LINK ${_quarvelin_json_headers} ${_quarvelin_json_include}/nlohmann SYMBOLIC COPY_ON_ERROR)
  endif()
  target_include_directories(quarvelin_nlohmann_json SYSTEM INTERFACE ${_quarvelin_json_include})
  message(STATUS "nlohmann/json ${nlohmann_json_VERSION}: ${_quarvelin_json_headers}")
elseif(nlohmann_json_FOUND)
  target_link_libraries(quarvelin_nlohmann_json INTERFACE nlohmann_json::nlohmann_json)
  message(STATUS "nlohmann/json ${nlohmann_json_VERSION}: ${nlohmann_json_DIR}")
elseif(QUARVELIN_FETCH_NLOHMANN_JSON)
  include(FetchContent)
  FetchContent_Declare(quarvelin_nlohmann_json_source
    GIT_REPOSITORY https://github.com/nlohmann/json.git
    GIT_TAG ${QUARVELIN_NLOHMANN_JSON_FETCH_TAG}
    GIT_SHALLOW TRUE
    SYSTEM)
  set(JSON_Install OFF CACHE INTERNAL "")
  set(JSON_BuildTests OFF CACHE INTERNAL "")
  FetchContent_MakeAvailable(quarvelin_nlohmann_json_source)
  target_link_libraries(quarvelin_nlohmann_json INTERFACE nlohmann_json::nlohmann_json)
  message(STATUS "nlohmann/json ${QUARVELIN_NLOHMANN_JSON_FETCH_TAG}: fetched")
else()
  message(FATAL_ERROR
    "nlohmann/json ${QUARVELIN_NLOHMANN_JSON_MIN_VERSION} or later was not found; the stand-in needs it. "
    "Debian: apt-get install nlohmann-json3-dev (scripts/setup does). "
    "Windows: vcpkg install nlohmann-json:x64-windows and configure with "
    "-DCMAKE_TOOLCHAIN_FILE=<vcpkg>/scripts/buildsystems/vcpkg.cmake, or name an install with "
    "-Dnlohmann_json_DIR=<folder holding nlohmann_jsonConfig.cmake>, "
    "or let the configure step download it with -DQUARVELIN_FETCH_NLOHMANN_JSON=ON.")
endif()
