# ReleaseBuild: a Release build is made for download size. Players fetch the
# installer, and the shell's start-up hardly depends on code speed (it waits
# on the web view), so -Os over -O3. Every function and object gets its own
# section and the linker drops the unreferenced ones. Debug information is
# still produced (-g), then moved into a file of its own beside each program
# (see DebugInfo.cmake), so the shipped file carries none.
#
# Link-time optimisation is left off: it saved about 2% and made GCC 12 crash
# on the stand-in DLL.
if(MINGW)
  set(_quarvelin_release_flags "-Os -g -DNDEBUG -ffunction-sections -fdata-sections")
  set(CMAKE_C_FLAGS_RELEASE "${_quarvelin_release_flags}")
  set(CMAKE_CXX_FLAGS_RELEASE "${_quarvelin_release_flags}")
  foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_RELEASE "-Wl,--gc-sections")
  endforeach()
  unset(_quarvelin_release_flags)
elseif(MSVC)
  # The same idea for Visual Studio: functions and data as COMDATs the linker
  # can drop or fold; the PDB already sits beside the program.
  string(APPEND CMAKE_C_FLAGS_RELEASE " /Gy /Gw /Zi")
  string(APPEND CMAKE_CXX_FLAGS_RELEASE " /Gy /Gw /Zi")
  foreach(kind EXE SHARED MODULE)
    string(APPEND CMAKE_${kind}_LINKER_FLAGS_RELEASE " /DEBUG /OPT:REF /OPT:ICF")
  endforeach()
endif()
