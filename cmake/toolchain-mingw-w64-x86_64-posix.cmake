# Cross-compiles the Windows x64 programs on a Debian host with MinGW-w64
# (posix threads variant) and runs them, and their tests, under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUARVELIN_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${QUARVELIN_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUARVELIN_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER  ${QUARVELIN_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP      ${QUARVELIN_MINGW_PREFIX}-objdump CACHE FILEPATH "Cross objdump")

set(CMAKE_FIND_ROOT_PATH /usr/${QUARVELIN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program links the C and C++ runtimes and winpthread statically, so it
# needs nothing beyond Windows' own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
