# What `cmake --install` puts where. On Windows, a flat folder for the zip:
# the program and its two texts, with CR LF line ends. Elsewhere the usual
# tree: the program in bin, the man page in man1, the players' README.md
# (packaging/README-linux.md) and LICENSE in
# the doc directory; with QUILLMAP_DEBIAN_DOCS, the doc directory and the man
# page as a Debian package has them.
include(GNUInstallDirs)

# Modes given, not taken from the umask of whoever builds: the packages are
# the same whoever makes them.
set(program_permissions OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                        WORLD_READ WORLD_EXECUTE)
set(text_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(QUILLMAP_WINDOWS win64)
  else()
    set(QUILLMAP_WINDOWS win32)
  endif()
  configure_file(packaging/README-windows.txt README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(TARGETS quillmap RUNTIME DESTINATION . PERMISSIONS ${program_permissions})
  install(FILES "${PROJECT_BINARY_DIR}/README.txt" "${PROJECT_BINARY_DIR}/LICENSE.txt"
          DESTINATION . PERMISSIONS ${text_permissions})
  return()
endif()

install(TARGETS quillmap RUNTIME PERMISSIONS ${program_permissions})
configure_file(doc/quillmap.1.in quillmap.1 @ONLY)
# The players' README, not the repository's.
configure_file(packaging/README-linux.md README.md @ONLY)

option(QUILLMAP_DEBIAN_DOCS
       "Install the docs as a Debian package has them: the man page and a Debian changelog \
compressed, the licence as the copyright file" OFF)
if(NOT QUILLMAP_DEBIAN_DOCS)
  install(FILES "${PROJECT_BINARY_DIR}/quillmap.1" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1"
          PERMISSIONS ${text_permissions})
  install(FILES "${PROJECT_BINARY_DIR}/README.md" LICENSE DESTINATION "${CMAKE_INSTALL_DOCDIR}"
          PERMISSIONS ${text_permissions})
  return()
endif()

# gzip -9n: the best compression, and no name or time stamp in the file, so
# that the package is the same whenever it is built.
set(debian_docs "${PROJECT_BINARY_DIR}/debian")
add_custom_command(
  OUTPUT "${debian_docs}/quillmap.1.gz" "${debian_docs}/changelog.gz"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${debian_docs}"
  COMMAND sh -c "gzip -9n <\"$0\" >\"$1\"" "${PROJECT_BINARY_DIR}/quillmap.1"
          "${debian_docs}/quillmap.1.gz"
  COMMAND sh -c "gzip -9n <\"$0\" >\"$1\"" "${PROJECT_SOURCE_DIR}/packaging/changelog"
          "${debian_docs}/changelog.gz"
  DEPENDS "${PROJECT_BINARY_DIR}/quillmap.1" packaging/changelog
  VERBATIM)
add_custom_target(debian_docs ALL DEPENDS "${debian_docs}/quillmap.1.gz"
                                          "${debian_docs}/changelog.gz")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)
file(READ LICENSE license)
set(copyright "This is quillmap, written by the quillmap authors <quillmap@example.org>.\n\n${license}")

if(QUILLMAP_STATIC)
  # A static program holds the C library's code: the package names its
  # source (Built-Using) and its licence, as Debian policy asks. Which
  # Debian package holds the libc.a linked in, and the glibc source it was
  # built from: a cross package (libc6-dev-armel-cross) names it in its own
  # Built-Using, a native one (libc6-dev) is built from it.
  execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=libc.a
                  OUTPUT_VARIABLE libc_archive OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(REAL_PATH "${libc_archive}" libc_archive)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${libc_archive}")
  execute_process(COMMAND dpkg-query --search "${libc_archive}" OUTPUT_VARIABLE libc_owner
                  RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(failed OR NOT libc_owner MATCHES "^([^:, ]+)(:[a-z0-9]+)?: ")
    message(FATAL_ERROR "no Debian package holds ${libc_archive}, the C library linked in")
  endif()
  set(libc_package "${CMAKE_MATCH_1}")
  execute_process(
    COMMAND dpkg-query --show "--showformat=\${Version}\n\${source:Package}\n\${source:Version}\n\${Built-Using}\n"
            "${libc_package}"
    OUTPUT_VARIABLE libc_fields RESULT_VARIABLE failed)
  string(REPLACE "\n" ";" libc_fields "${libc_fields}")
  list(GET libc_fields 0 libc_package_version)
  list(GET libc_fields 1 libc_source)
  list(GET libc_fields 2 libc_source_version)
  list(GET libc_fields 3 libc_built_using)
  if(libc_built_using MATCHES "(^|, )glibc \\(= ([^)]+)\\)")
    set(libc_source_version "${CMAKE_MATCH_2}")
  elseif(NOT libc_source STREQUAL "glibc")
    message(FATAL_ERROR "${libc_package} names no glibc source: Built-Using \"${libc_built_using}\"")
  endif()
  set(QUILLMAP_BUILT_USING "glibc (= ${libc_source_version})")
  message(STATUS "Built-Using: ${QUILLMAP_BUILT_USING}, from ${libc_package} ${libc_package_version}")
  string(APPEND copyright "
The program is linked statically: it holds parts of the GNU C Library, from
${libc_package} ${libc_package_version}, which Debian builds from its source
package glibc, version ${libc_source_version}. That source is at
https://snapshot.debian.org/package/glibc/${libc_source_version}/, which keeps
every version Debian has released.

The GNU C Library is free software; you can redistribute it and/or modify
it under the terms of the GNU Lesser General Public License as published by
the Free Software Foundation; either version 2.1 of the License, or (at
your option) any later version. Some of its files, among them the start-up
code linked into every program, add an exception: unlimited permission to
link their compiled version with other programs, and to distribute those
programs without any restriction coming from the use of those files. Parts
of the library are under other free licences, which Debian's glibc
copyright file lists (/usr/share/doc/libc6/copyright).

On Debian systems, the complete text of the GNU Lesser General Public
License version 2.1 can be found in `/usr/share/common-licenses/LGPL-2.1'.

It holds parts of GCC's runtime libraries (libgcc and libstdc++) too, which
are under the GNU General Public License version 3 or later with the GCC
Runtime Library Exception 3.1; the exception allows programs compiled with
GCC to be distributed under terms of their own. On Debian systems, the
GNU General Public License version 3 is in `/usr/share/common-licenses/GPL-3'.
")
endif()
file(WRITE "${debian_docs}/copyright" "${copyright}")

install(FILES "${debian_docs}/quillmap.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1"
        PERMISSIONS ${text_permissions})
install(FILES "${PROJECT_BINARY_DIR}/README.md" "${debian_docs}/copyright"
              "${debian_docs}/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}" PERMISSIONS ${text_permissions})

# A statically linked program (the ARM one: cmake/arm-linux-gnueabi.cmake)
# is lintian's error statically-linked-binary; the package says why.
if(QUILLMAP_STATIC)
  install(FILES packaging/quillmap.lintian-overrides
          DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides" RENAME quillmap
          PERMISSIONS ${text_permissions})
endif()
