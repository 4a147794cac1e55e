# SPDX-License-Identifier: BSD-2-Clause
# How the programs and their manual pages are installed, as a Debian package
# wants them.
include(GNUInstallDirs)

# A program, with what Debian's strip leaves out as well when CPack strips it:
# the .comment section, which names the compiler that built each object.
function(marrowleaf_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(NOT WIN32)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>\"
                        COMMAND_ERROR_IS_FATAL ANY)
      endif()")
  endif()
endfunction()

# A manual page (NAME.SECTION), compressed with gzip -9n: the same page always
# gives the same bytes, with no file name or time in them. Made when CMake
# configures, and again whenever the page changes. Windows has no manual.
function(marrowleaf_install_man_page page)
  if(WIN32)
    return()
  endif()
  find_program(GZIP_PROGRAM gzip REQUIRED)
  get_filename_component(name ${page} NAME)
  string(REGEX MATCH "[^.]+$" section ${name})
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/${page})
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  execute_process(COMMAND ${GZIP_PROGRAM} -9n -c ${source} OUTPUT_FILE ${compressed} COMMAND_ERROR_IS_FATAL ANY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()
