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
# Wine runs with the address space laid out without randomness. Its 64-bit
# loader sits at a fixed place low in memory, and Linux (6.9 and later) puts
# the loader's heap anywhere in the gigabyte above it; about once in ten
# thousand starts the heap lands on the page Wine must map at 7FFE0000, and
# the program ends with status 1 before any of its own code has run ("failed
# to map the shared user data", shown only when WINEDEBUG lets errors out).
find_program(ASMFILTER_SETARCH setarch)
if(ASMFILTER_SETARCH)
	set(ASMFILTER_FIXED_LAYOUT ${ASMFILTER_SETARCH} x86_64 --addr-no-randomize)
endif()
if(ASMFILTER_WINE)
	set(CMAKE_CROSSCOMPILING_EMULATOR
		env WINEDEBUG=-all WINEPREFIX=${ASMFILTER_WINE_PREFIX} ${ASMFILTER_FIXED_LAYOUT} ${ASMFILTER_WINE})
endif()
