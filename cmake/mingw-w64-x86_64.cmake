# SPDX-License-Identifier: MIT
# Cross-compiles for 64-bit Windows with MinGW-w64 (its POSIX thread model,
# which GoogleTest needs) and runs what it built (the tests) under Wine, in a
# Wine prefix of the build's own so that runs of other builds do not share
# its state.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Self-contained programs: the C++ runtime, libgcc and winpthread are linked
# in, so that only Windows' own DLLs are needed.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(ASMFILTER_WINE wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(ASMFILTER_WINE wine64)
set(ASMFILTER_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine)
if(ASMFILTER_WINE)
	set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all WINEPREFIX=${ASMFILTER_WINE_PREFIX} ${ASMFILTER_WINE})
endif()
