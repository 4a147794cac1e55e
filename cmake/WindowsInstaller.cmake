# SPDX-License-Identifier: BSD-2-Clause
# Run by CPack's External generator (cpack -G External; see
# WindowsPackage.cmake) once the install folder is staged in
# CPACK_TEMPORARY_DIRECTORY: the Windows installer of those same files,
# CPACK_PACKAGE_FILE_NAME.msi, made by wixl from packaging/windows/marrowleaf.wxs.in.
# A test builds it again with a lower CPACK_PACKAGE_VERSION to install over.
find_program(WIXL wixl REQUIRED)
find_program(MSIBUILD msibuild REQUIRED)
find_program(MSIINFO msiinfo REQUIRED)

set(staging "${CPACK_TEMPORARY_DIRECTORY}")
set(work "${CPACK_TOPLEVEL_DIRECTORY}/msi")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")

# msi_folder(RELATIVE INDENT): the Directory and Component elements of the
# staged folder RELATIVE ("" for the top), appended to msi_files, and their
# ids to msi_component_refs. marrowleaf.exe is the template's own, with the
# Start menu entry.
function(msi_folder relative indent)
  set(path "${staging}")
  set(prefix "")
  if(relative)
    set(path "${staging}/${relative}")
    set(prefix "${relative}/")
  endif()
  file(GLOB entries RELATIVE "${path}" "${path}/*")
  list(SORT entries)
  foreach(entry IN LISTS entries)
    if(entry MATCHES "[&<>\"]")
      message(FATAL_ERROR "no installer for a file named ${prefix}${entry}")
    endif()
    string(MAKE_C_IDENTIFIER "${prefix}${entry}" id)
    if(IS_DIRECTORY "${path}/${entry}")
      string(APPEND msi_files "${indent}<Directory Id=\"dir_${id}\" Name=\"${entry}\">\n")
      msi_folder("${prefix}${entry}" "${indent}  ")
      string(APPEND msi_files "${indent}</Directory>\n")
    elseif(NOT "${prefix}${entry}" STREQUAL "marrowleaf.exe")
      if(" ${msi_ids} " MATCHES " ${id} ")
        message(FATAL_ERROR "two installed files share the id ${id}")
      endif()
      list(APPEND msi_ids ${id})
      string(APPEND msi_files "${indent}<Component Id=\"${id}\" Guid=\"*\" Win64=\"yes\">\n"
                              "${indent}  <File Id=\"${id}\" Source=\"${MSI_SOURCE}/${prefix}${entry}\" KeyPath=\"yes\"/>\n"
                              "${indent}</Component>\n")
      string(APPEND msi_component_refs "      <ComponentRef Id=\"${id}\"/>\n")
    endif()
  endforeach()
  set(msi_files "${msi_files}" PARENT_SCOPE)
  set(msi_component_refs "${msi_component_refs}" PARENT_SCOPE)
  set(msi_ids "${msi_ids}" PARENT_SCOPE)
endfunction()

if(NOT EXISTS "${staging}/marrowleaf.exe")
  message(FATAL_ERROR "no marrowleaf.exe in ${staging}")
endif()
# wixl finds files only by paths relative to the folder it runs in.
file(RELATIVE_PATH MSI_SOURCE "${work}" "${staging}")
file(COPY_FILE "${CPACK_MARROWLEAF_ICON}" "${work}/marrowleaf.ico")
set(msi_files "")
set(msi_component_refs "")
set(msi_ids "")
msi_folder("" "          ")
string(REGEX REPLACE "\n$" "" MSI_FILES "${msi_files}")
string(REGEX REPLACE "\n$" "" MSI_COMPONENT_REFS "${msi_component_refs}")
set(MSI_VERSION "${CPACK_PACKAGE_VERSION}")
set(MSI_PUBLISHER "${CPACK_PACKAGE_VENDOR}")
set(MSI_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}")
set(MSI_HOMEPAGE "${CPACK_PACKAGE_HOMEPAGE_URL}")
set(MSI_ICON marrowleaf.ico)
configure_file("${CPACK_MARROWLEAF_WXS}" "${work}/marrowleaf.wxs" @ONLY)

set(msi "${work}/${CPACK_PACKAGE_FILE_NAME}.msi")
execute_process(COMMAND "${WIXL}" --arch x64 -o "${msi}" marrowleaf.wxs WORKING_DIRECTORY "${work}"
                COMMAND_ERROR_IS_FATAL ANY)

# The install folder on the system's PATH, so that marrowleaf-cli runs from
# any console, and taken off it again on uninstall: wixl has no Environment
# element, so its table and the two standard actions are added to the MSI
# here, as the tables' own text form.
execute_process(COMMAND "${MSIINFO}" export "${msi}" InstallExecuteSequence OUTPUT_VARIABLE sequence
                COMMAND_ERROR_IS_FATAL ANY)
file(WRITE "${work}/InstallExecuteSequence.idt"
     "${sequence}RemoveEnvironmentStrings\t\t3300\r\nWriteEnvironmentStrings\t\t5200\r\n")
# Name: = set on install, - removed on uninstall, * for the whole machine.
file(WRITE "${work}/Environment.idt" "Environment\tName\tValue\tComponent_\r\ns72\tl255\tL255\ts72\r\n"
                                     "Environment\tEnvironment\r\n"
                                     "PATH\t=-*PATH\t[~];[INSTALLDIR]\tmarrowleaf.exe\r\n")
execute_process(COMMAND "${MSIBUILD}" "${msi}" -i InstallExecuteSequence.idt -i Environment.idt
                WORKING_DIRECTORY "${work}" COMMAND_ERROR_IS_FATAL ANY)

set(CPACK_EXTERNAL_BUILT_PACKAGES "${msi}")
