# What `cmake --install` puts where. On Windows, a flat folder for the zip:
# the program and its two texts, with CR LF line ends. Elsewhere the usual
# tree: the program in bin, the man page in man1, the players' README.md
# (packaging/README-linux.md) and LICENSE in the doc directory. The Debian
# package's helpers compress the man page, add the changelog and the
# copyright file, and strip the program (debian/rules).
include(GNUInstallDirs)

# Modes given, not taken from the umask of whoever builds: the zips are the
# same whoever makes them.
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

install(FILES "${PROJECT_BINARY_DIR}/quillmap.1" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1"
        PERMISSIONS ${text_permissions})
install(FILES "${PROJECT_BINARY_DIR}/README.md" LICENSE DESTINATION "${CMAKE_INSTALL_DOCDIR}"
        PERMISSIONS ${text_permissions})
