# SPDX-License-Identifier: BSD-2-Clause
# How the programs and their manual pages are installed, as a Debian package
# wants them; on Windows, as one folder.
include(GNUInstallDirs)

# A program, with what Debian's strip leaves out as well when CPack strips it:
# the .comment section, which names the compiler that built each object.
function(marrowleaf_install_program target)
  if(WIN32)
    # One folder that runs as it is, the programs beside the DLLs they load.
    install(TARGETS ${target} RUNTIME DESTINATION .)
    return()
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endfunction()

# SOURCE compressed into COMPRESSED with gzip -9n, which stores no file name
# or time, so the same source always gives the same bytes. Made when CMake
# configures, and again whenever the source changes.
function(marrowleaf_compress source compressed)
  find_program(GZIP_PROGRAM gzip REQUIRED)
  execute_process(COMMAND ${GZIP_PROGRAM} -9n -c ${source} OUTPUT_FILE ${compressed} COMMAND_ERROR_IS_FATAL ANY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()

# A manual page (NAME.SECTION), compressed. Windows has no manual.
function(marrowleaf_install_man_page page)
  if(WIN32)
    return()
  endif()
  get_filename_component(name ${page} NAME)
  string(REGEX MATCH "[^.]+$" section ${name})
  marrowleaf_compress(${CMAKE_CURRENT_SOURCE_DIR}/${page} ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()
