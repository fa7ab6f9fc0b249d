# The Windows program's version resource and icon (src/quillmap.rc.in,
# src/quillmap.ico, drawn by web/icons/make-icons.sh), built by windres.
# Its numeric version is project()'s; the strings carry the full version.
enable_language(RC)
file(STRINGS LICENSE QUILLMAP_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
if(QUILLMAP_COPYRIGHT STREQUAL "")
  message(FATAL_ERROR "LICENSE has no Copyright line for the version resource")
endif()
# A version between releases (1.0.2~dev) is marked a pre-release.
if(QUILLMAP_VERSION STREQUAL PROJECT_VERSION)
  set(QUILLMAP_FILEFLAGS 0)
else()
  set(QUILLMAP_FILEFLAGS VS_FF_PRERELEASE)
endif()
set(QUILLMAP_ICON "${PROJECT_SOURCE_DIR}/src/quillmap.ico")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)
configure_file(src/quillmap.rc.in quillmap.rc @ONLY)
set_property(SOURCE "${PROJECT_BINARY_DIR}/quillmap.rc" APPEND PROPERTY OBJECT_DEPENDS
                                                               "${QUILLMAP_ICON}")
target_sources(quillmap PRIVATE "${PROJECT_BINARY_DIR}/quillmap.rc")
