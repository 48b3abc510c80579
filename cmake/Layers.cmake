# Every build checks that no source includes from a layer above its own
# (tests/build/check_layers.py holds the table), so a wrong-way include fails
# the build where it is written, not in a later review.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  add_custom_target(quarvelin_layers ALL
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/build/check_layers.py --root ${CMAKE_SOURCE_DIR}
    COMMENT "Checking the layers"
    VERBATIM)
else()
  message(STATUS "Python 3 not found: the layer check is left to the tests")
endif()
