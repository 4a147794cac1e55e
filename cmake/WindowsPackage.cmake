# SPDX-License-Identifier: BSD-2-Clause
# The Windows packages, from the install folder as it is (programs, DLLs and
# plugins together): cpack -G ZIP, the portable form, and cpack -G External,
# the installer, an MSI that cmake/WindowsInstaller.cmake makes with wixl
# (scripts/package-windows makes both).
set(CPACK_PACKAGE_NAME marrowleaf)
set(CPACK_PACKAGE_VENDOR "Marrowleaf developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_FILE_NAME marrowleaf-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR ZIP)
if(MARROWLEAF_APP) # the installer is the window's
  list(APPEND CPACK_GENERATOR External)
endif()
set(CPACK_EXTERNAL_ENABLE_STAGING ON)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/WindowsInstaller.cmake)
set(CPACK_MARROWLEAF_WXS ${PROJECT_SOURCE_DIR}/packaging/windows/marrowleaf.wxs.in)
set(CPACK_MARROWLEAF_ICON ${PROJECT_SOURCE_DIR}/app/resources/icon/marrowleaf.ico)
include(CPack)
