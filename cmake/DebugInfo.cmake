# DebugInfo: in a MinGW Release build every program and DLL is linked with
# debug information, which is then moved into <file>.debug beside it; the
# file keeps only a debug link (the .gnu_debuglink section: the debug file's
# name and checksum), so a debugger finds the symbols while the shipped file
# carries none. Done in the link rule itself, so it holds for every target and
# a relink always brings a matching debug file. Other builds keep their debug
# information where the toolchain puts it (MSVC: the PDB beside the program).
if(NOT MINGW OR NOT CMAKE_BUILD_TYPE STREQUAL "Release")
  return()
endif()
if(NOT CMAKE_OBJCOPY)
  message(FATAL_ERROR "DebugInfo: no objcopy (CMAKE_OBJCOPY) for this toolchain")
endif()

# strip --strip-all also drops the symbol table, which the debug file keeps.
set(_quarvelin_split_debug
    " && \"${CMAKE_OBJCOPY}\" --only-keep-debug <TARGET> <TARGET>.debug"
    " && \"${CMAKE_OBJCOPY}\" --strip-all <TARGET>"
    " && \"${CMAKE_OBJCOPY}\" --add-gnu-debuglink=<TARGET>.debug <TARGET>")
string(CONCAT _quarvelin_split_debug ${_quarvelin_split_debug})
foreach(lang C CXX)
  string(APPEND CMAKE_${lang}_LINK_EXECUTABLE "${_quarvelin_split_debug}")
  string(APPEND CMAKE_${lang}_CREATE_SHARED_LIBRARY "${_quarvelin_split_debug}")
endforeach()
unset(_quarvelin_split_debug)
