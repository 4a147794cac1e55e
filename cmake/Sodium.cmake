# SPDX-License-Identifier: BSD-2-Clause
# libsodium as the target marrowleaf_sodium: Debian's libsodium-dev, or for
# Windows the static library that scripts/build-libsodium-windows builds into
# a folder of its own (-DMARROWLEAF_WINDOWS_SODIUM=FOLDER).
add_library(marrowleaf_sodium INTERFACE)
if(WIN32)
  set(MARROWLEAF_WINDOWS_SODIUM "" CACHE PATH "libsodium built for Windows (scripts/build-libsodium-windows)")
  find_path(MARROWLEAF_SODIUM_INCLUDE sodium.h PATHS ${MARROWLEAF_WINDOWS_SODIUM}/include
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  find_library(MARROWLEAF_SODIUM_LIBRARY NAMES libsodium.a PATHS ${MARROWLEAF_WINDOWS_SODIUM}/lib
               NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  target_include_directories(marrowleaf_sodium SYSTEM INTERFACE ${MARROWLEAF_SODIUM_INCLUDE})
  target_link_libraries(marrowleaf_sodium INTERFACE ${MARROWLEAF_SODIUM_LIBRARY})
  # The headers declare the functions for a static library.
  target_compile_definitions(marrowleaf_sodium INTERFACE SODIUM_STATIC)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
  target_link_libraries(marrowleaf_sodium INTERFACE PkgConfig::SODIUM)
endif()
