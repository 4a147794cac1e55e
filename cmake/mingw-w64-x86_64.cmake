# SPDX-License-Identifier: BSD-2-Clause
# Cross build for 64-bit Windows with Debian's MinGW-w64 (the posix thread
# model, which has std::thread), the programs run by Wine:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DMARROWLEAF_APP=OFF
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

# The C and C++ runtimes linked in, so that each .exe runs on its own with no
# DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest runs the test programs under Wine in a prefix of the build's own,
# headless and quiet. The prefix is made once with wineboot -i before the
# build (scripts/test does); test discovery already runs the programs.
find_program(MARROWLEAF_WINE NAMES wine wine64)
if(MARROWLEAF_WINE)
  set(MARROWLEAF_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "Wine prefix the tests run in")
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env "WINEPREFIX=${MARROWLEAF_WINEPREFIX}" WINEDEBUG=-all DISPLAY=
                                    ${MARROWLEAF_WINE})
endif()
