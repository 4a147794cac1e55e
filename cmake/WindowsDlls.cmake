# SPDX-License-Identifier: BSD-2-Clause
# Used when installing for Windows: the DLLs that programs and plugins load
# from FOLDER, found through each one's imports as objdump lists them, and
# the DLLs those load in turn. CMake's own search for them lowercases the
# names, which the build machine's file system then does not find.

# marrowleaf_install_dlls(DESTINATION FOLDER OBJDUMP STRIP FILE...): the DLLs
# the files need from FOLDER, installed to DESTINATION; stripped of symbols
# when the install strips (STRIP empty: never).
function(marrowleaf_install_dlls destination folder objdump strip)
  file(GLOB available RELATIVE ${folder} ${folder}/*.dll)
  set(pending ${ARGN})
  set(needed "")
  while(pending)
    list(POP_FRONT pending file)
    execute_process(COMMAND ${objdump} -p ${file} OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
    foreach(import IN LISTS imports)
      string(REGEX REPLACE "^DLL Name: " "" name "${import}")
      string(TOLOWER "${name}" name)
      foreach(candidate IN LISTS available)
        string(TOLOWER "${candidate}" lowered)
        list(FIND needed "${candidate}" known) # the install script runs without the policy for IN_LIST
        if(name STREQUAL lowered AND known EQUAL -1)
          list(APPEND needed ${candidate})
          list(APPEND pending ${folder}/${candidate})
        endif()
      endforeach()
    endforeach()
  endwhile()
  foreach(dll IN LISTS needed)
    file(INSTALL ${folder}/${dll} DESTINATION ${destination})
    if(CMAKE_INSTALL_DO_STRIP AND strip)
      execute_process(COMMAND ${strip} --strip-unneeded "$ENV{DESTDIR}${destination}/${dll}" COMMAND_ERROR_IS_FATAL ANY)
    endif()
  endforeach()
endfunction()
