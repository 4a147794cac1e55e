# SPDX-License-Identifier: BSD-2-Clause
# The Windows package, made with cpack -G ZIP (and -G NSIS, an installer,
# where makensis is found; scripts/package-windows): the install folder as it
# is, programs, DLLs and plugins together.
set(CPACK_PACKAGE_NAME marrowleaf)
set(CPACK_PACKAGE_VENDOR "Marrowleaf developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_FILE_NAME marrowleaf-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Marrowleaf)
set(CPACK_PACKAGE_EXECUTABLES marrowleaf Marrowleaf) # the Start menu's entry
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/app/resources/icon/marrowleaf.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/app/resources/icon/marrowleaf.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME marrowleaf.exe)
set(CPACK_NSIS_DISPLAY_NAME Marrowleaf)
set(CPACK_NSIS_PACKAGE_NAME Marrowleaf)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
include(CPack)
