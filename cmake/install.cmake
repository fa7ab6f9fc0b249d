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
file(WRITE "${debian_docs}/copyright"
     "This is quillmap, written by the quillmap authors <quillmap@example.org>.\n\n${license}")

install(FILES "${debian_docs}/quillmap.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1"
        PERMISSIONS ${text_permissions})
install(FILES "${PROJECT_BINARY_DIR}/README.md" "${debian_docs}/copyright"
              "${debian_docs}/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}" PERMISSIONS ${text_permissions})

# A statically linked program (the armhf one: cmake/arm-linux-gnueabi.cmake)
# is lintian's error statically-linked-binary; the package says why.
get_directory_property(link_options LINK_OPTIONS)
if("-static" IN_LIST link_options)
  install(FILES packaging/quillmap.lintian-overrides
          DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides" RENAME quillmap
          PERMISSIONS ${text_permissions})
endif()
