# Test support: GoogleTest built from Debian's sources with the cross
# compiler, and helpers that register test programs with CTest. CTest runs
# every Windows test program through the Wine wrapper (the cross-compiling
# emulator), which keeps an isolated prefix inside the build tree.
set(QUARVELIN_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
# A missing tool stops the configure step with the package to install, so no
# test is left out quietly.
if(NOT EXISTS ${QUARVELIN_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "The tests need GoogleTest's sources in ${QUARVELIN_GOOGLETEST_SOURCE_DIR} (Debian package "
                      "googletest). Run scripts/setup, or: apt-get install googletest")
endif()
if(NOT TARGET gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(${QUARVELIN_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

find_program(QUARVELIN_PYTHON python3)
if(NOT QUARVELIN_PYTHON)
  message(FATAL_ERROR "The tests need python3 (Debian package python3). Run scripts/setup, or: apt-get install python3")
endif()

# quarvelin_add_gtest(<name> SOURCES ... [LIBRARIES ...] [TIMEOUT s] [LABELS ...])
# Builds a GoogleTest program and registers it as one CTest test.
function(quarvelin_add_gtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBRARIES;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main quarvelin_config)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  quarvelin_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "unit;${ARG_LABELS}")
endfunction()

# quarvelin_add_helper_program(<name> [WIN32] [WIDE_MAIN] IN tests|bench SOURCES ... [LIBRARIES ...])
# A probe or benchmark program beside the tests, in <build>/<IN>/bin, built
# with the project's warnings. WIDE_MAIN: its entry point is wmain/wWinMain.
function(quarvelin_add_helper_program name)
  cmake_parse_arguments(ARG "WIN32;WIDE_MAIN" "IN" "SOURCES;LIBRARIES" ${ARGN})
  set(kind)
  if(ARG_WIN32)
    set(kind WIN32)
  endif()
  add_executable(${name} ${kind} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE quarvelin_config ${ARG_LIBRARIES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${ARG_IN}/bin)
  if(ARG_WIDE_MAIN AND MINGW)
    target_link_options(${name} PRIVATE -municode)
  endif()
  quarvelin_warnings(${name})
endfunction()

# quarvelin_add_script_test(<name> COMMAND ... [TIMEOUT s] [LABELS ...])
# Registers a host-side test (Python or Node) that drives Windows programs
# through the Wine wrapper, given to it in QUARVELIN_WINE_RUN.
function(quarvelin_add_script_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "COMMAND;LABELS;DEPENDS" ${ARGN})
  add_test(NAME ${name} COMMAND ${ARG_COMMAND})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "script;${ARG_LABELS}"
    ENVIRONMENT "QUARVELIN_WINE_RUN=${CMAKE_BINARY_DIR}/wine-run;QUARVELIN_BUILD_DIR=${CMAKE_BINARY_DIR};QUARVELIN_SOURCE_DIR=${CMAKE_SOURCE_DIR};QUARVELIN_HOME_URL=${QUARVELIN_HOME_URL}")
endfunction()
