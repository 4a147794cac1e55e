# SPDX-License-Identifier: BSD-2-Clause
# Debian's hardening of the programs as shipped: the flags Debian builds its
# own packages with, every hardening feature on, as dpkg-buildflags gives
# them (on Debian 12: the stack protector, fortified C library calls, and
# every symbol bound at start so that the relocations can be made read-only).
# The build type keeps its own optimisation and debug information, and file
# names stay whole for the debugger. Where dpkg-buildflags is missing, the
# same flags as Debian 12's. Fortification needs optimisation, so a Debug
# build goes without it.
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(DPKG_BUILDFLAGS)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS}
                            --get ${kind}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-g|^-O|-prefix-map=")
    set(debian_${kind} ${flags})
  endforeach()
else()
  set(debian_CPPFLAGS -Wdate-time -D_FORTIFY_SOURCE=2)
  set(debian_CXXFLAGS -fstack-protector-strong -Wformat -Werror=format-security)
  set(debian_LDFLAGS -Wl,-z,relro -Wl,-z,now)
endif()
# A compiler that defines _FORTIFY_SOURCE itself would warn at the redefinition.
list(TRANSFORM debian_CPPFLAGS REPLACE "^-D_FORTIFY_SOURCE=" "-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=")
add_compile_options("$<$<NOT:$<CONFIG:Debug>>:${debian_CPPFLAGS}>" ${debian_CXXFLAGS})
add_link_options(${debian_LDFLAGS})
list(JOIN debian_CPPFLAGS " " shown_CPPFLAGS)
list(JOIN debian_CXXFLAGS " " shown_CXXFLAGS)
list(JOIN debian_LDFLAGS " " shown_LDFLAGS)
message(STATUS "Hardening: ${shown_CPPFLAGS} ${shown_CXXFLAGS} ${shown_LDFLAGS}")
