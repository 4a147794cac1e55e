# SPDX-License-Identifier: BSD-2-Clause
# Cross build for 64-bit Windows with Debian's MinGW-w64 (the posix thread
# model, which has std::thread), the programs run by Wine:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DMARROWLEAF_WINDOWS_QT="$(scripts/build-qt-windows)"
# or, without the window, -DMARROWLEAF_APP=OFF in place of the Qt folder.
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

# Qt for Windows and libjpeg, which scripts/build-qt-windows builds into a
# folder of their own: -DMARROWLEAF_WINDOWS_QT=FOLDER. Qt's moc, rcc and uic
# are the build machine's, of the same version.
if(MARROWLEAF_WINDOWS_QT)
  list(APPEND CMAKE_FIND_ROOT_PATH ${MARROWLEAF_WINDOWS_QT} ${MARROWLEAF_WINDOWS_QT}/libjpeg-turbo)
  set(QT_HOST_PATH /usr)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()

# ctest runs the test programs under Wine in a prefix of the build's own,
# headless and quiet. The prefix is made once with wineboot -i before the
# build (scripts/test does); test discovery already runs the programs.
# -DMARROWLEAF_WINE=OFF leaves the emulator out (scripts/build-qt-windows).
find_program(MARROWLEAF_WINE NAMES wine wine64)
if(MARROWLEAF_WINE)
  set(MARROWLEAF_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "Wine prefix the tests run in")
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env "WINEPREFIX=${MARROWLEAF_WINEPREFIX}" WINEDEBUG=-all DISPLAY=
                                    ${MARROWLEAF_WINE})
endif()
