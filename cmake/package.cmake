# The packages, by CPack, into dist/: a zip for Windows; a Debian package for
# Linux, with a .tar.gz of the same tree beside the native one.
set(CPACK_PACKAGE_NAME quillmap)
set(CPACK_PACKAGE_VENDOR "${QUILLMAP_AUTHORS}")
set(CPACK_PACKAGE_CONTACT "${QUILLMAP_AUTHORS} <quillmap@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${QUILLMAP_SUMMARY}")
# Its lines fit the 80 columns that Debian asks of a package's description.
set(CPACK_PACKAGE_DESCRIPTION
    "quillmap asks for a player name and writes the level passwords of the game
for that name into a report file in the current directory. A password is a
4x4 grid of icons, each cell blank or one of Axe, Holy Water and Heart; the
report holds the grids of all 15 levels.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
# The full version, ~dev between releases (cmake/reproducible.cmake).
set(CPACK_PACKAGE_VERSION "${QUILLMAP_VERSION}")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_SOURCE_DIR}/dist")
set(CPACK_STRIP_FILES ON)
# The same packages from the same commit, whatever the clock and the umask:
# directories 0755 (files get theirs from the install rules), every time stamp
# from SOURCE_DATE_EPOCH (cmake/reproducible.cmake).
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_QUILLMAP_SOURCE_DATE_EPOCH "${QUILLMAP_SOURCE_DATE_EPOCH}")
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/cpack-reproducible.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/cpack-reproducible.cmake")
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/dist/")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  # One top folder named like the zip, as "Extract here" should make: the
  # win32 and win64 files do not mix, nor spill into Downloads.
  set(CPACK_PACKAGE_FILE_NAME "quillmap-${QUILLMAP_VERSION}-${QUILLMAP_WINDOWS}")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  # The program is stripped as it is linked (see the mingw toolchain files):
  # strip would put the time of packaging into its PE header.
  set(CPACK_STRIP_FILES OFF)
  include(CPack)
  return()
endif()

# Debian's architecture names for the CPUs we build for.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(debian_architecture amd64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(debian_architecture arm64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
  # armhf is what Raspberry Pi OS 32-bit installs. Our program for it is
  # static ARMv5TE code (cmake/arm-linux-gnueabi.cmake), which runs on the
  # ARMv6 Pis as well as on the cores that Debian's armhf is built for. The
  # same program is packaged as armel too (the linux-armel preset), for
  # Debian's own port to the Pi 1 and Zero.
  set(debian_architecture armhf)
else()
  set(debian_architecture "${CMAKE_SYSTEM_PROCESSOR}")
endif()
set(QUILLMAP_DEBIAN_ARCHITECTURE "${debian_architecture}" CACHE STRING
    "The Debian architecture the package is made for")
set(debian_architecture "${QUILLMAP_DEBIAN_ARCHITECTURE}")

set(CPACK_GENERATOR DEB)
if(NOT CMAKE_CROSSCOMPILING)
  list(APPEND CPACK_GENERATOR TGZ)
endif()
set(CPACK_PACKAGE_FILE_NAME "quillmap-${QUILLMAP_VERSION}-linux-${debian_architecture}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${debian_architecture}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# cpack writes no Built-Using: cmake/cpack-reproducible.cmake adds it.
set(CPACK_QUILLMAP_BUILT_USING "${QUILLMAP_BUILT_USING}")
if(CMAKE_CROSSCOMPILING)
  # The cross packages get their Depends from the program when they are
  # made: see cmake/cross-depends.cmake.
  file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake"
       CONTENT "set(QUILLMAP_PROGRAM \"$<TARGET_FILE:quillmap>\")
set(QUILLMAP_OBJDUMP \"${CMAKE_OBJDUMP}\")
include(\"${PROJECT_SOURCE_DIR}/cmake/cross-depends.cmake\")
")
  set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake")
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
