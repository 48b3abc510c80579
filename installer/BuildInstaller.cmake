# Builds the installer: stages the files to ship, signs both programs, has
# makensis write the installer (which signs the uninstaller inside it), and
# signs the installer. Signing is cmake/CodeSign.cmake's; without a
# certificate everything is built unsigned and each step says so.
#
#   cmake -DMAKENSIS=<makensis> -DNSI=<configured .nsi> -DPROGRAMS_DIR=<folder of the built files>
#         "-DFILES=<name>|<name>..." -DSTAGE=<scratch folder> -DOUTPUT=<installer .exe>
#         -DSIGN_SCRIPT=<cmake/CodeSign.cmake> [-DVERSION=<a.b.c.d>] -P installer/BuildInstaller.cmake
#
# VERSION stamps another version than the configured one into the installer
# (the tests build an "older" installer from the same files that way).
cmake_minimum_required(VERSION 3.25)

foreach(required MAKENSIS NSI PROGRAMS_DIR FILES STAGE OUTPUT SIGN_SCRIPT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "BuildInstaller: ${required} is not set")
  endif()
endforeach()

string(REPLACE "|" ";" FILES "${FILES}")
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}")
foreach(name IN LISTS FILES)
  if(NOT EXISTS "${PROGRAMS_DIR}/${name}")
    message(FATAL_ERROR "BuildInstaller: ${PROGRAMS_DIR}/${name} is missing; build the programs first")
  endif()
  file(COPY_FILE "${PROGRAMS_DIR}/${name}" "${STAGE}/${name}")
endforeach()

set(sign_command "${CMAKE_COMMAND}" -P "${SIGN_SCRIPT}")
foreach(name IN LISTS FILES)
  if(name MATCHES "\\.exe$")
    execute_process(COMMAND ${sign_command} "${STAGE}/${name}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()

get_filename_component(output_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${output_dir}")
file(REMOVE "${OUTPUT}")
set(defines "-DSTAGE=${STAGE}" "-DOUTFILE=${OUTPUT}" "-DCMAKE_PROGRAM=${CMAKE_COMMAND}" "-DSIGN_SCRIPT=${SIGN_SCRIPT}")
if(VERSION)
  list(APPEND defines "-DVERSION=${VERSION}")
endif()
# -WX: a warning (a string missing in one language, say) fails the build.
execute_process(COMMAND "${MAKENSIS}" -INPUTCHARSET UTF8 -V2 -WX ${defines} "${NSI}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS "${OUTPUT}")
  message(FATAL_ERROR "BuildInstaller: makensis failed (${result})")
endif()
execute_process(COMMAND ${sign_command} "${OUTPUT}" COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "BuildInstaller: wrote ${OUTPUT}")
