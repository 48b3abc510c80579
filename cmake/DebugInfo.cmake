# quarvelin_separate_debug_info(<target>)
#
# In a MinGW Release build, moves the program's debug information into
# <file>.debug beside it and leaves a debug link (the .gnu_debuglink section:
# the debug file's name and checksum) in the program, so a debugger finds the
# symbols while the shipped file carries none. Other builds keep their debug
# information where the toolchain puts it (MSVC: the PDB beside the program).
function(quarvelin_separate_debug_info target)
  if(NOT MINGW OR NOT CMAKE_BUILD_TYPE STREQUAL "Release")
    return()
  endif()
  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "quarvelin_separate_debug_info: no objcopy (CMAKE_OBJCOPY) for this toolchain")
  endif()
  # The debug link holds only the file name, so objcopy runs in the program's
  # folder; strip --strip-all drops the symbol table as well.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE_NAME:${target}> $<TARGET_FILE_NAME:${target}>.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all $<TARGET_FILE_NAME:${target}>
    COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug $<TARGET_FILE_NAME:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    COMMENT "Moving the debug information of ${target} into $<TARGET_FILE_NAME:${target}>.debug"
    VERBATIM)
endfunction()
