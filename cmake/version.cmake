# The project's version, from the upstream source alone: the number of
# project() in CMakeLists.txt and QUILLMAP_VERSION_MARK beside it, "~dev"
# between releases and empty for a release. Configure reads nothing of
# debian/, whose changelog is the Debian package's own. Included after
# project(), and run as a script by .ci/version (cmake -P), which prints
# QUILLMAP_VERSION.
#
# QUILLMAP_VERSION is the full version (1.0.3~dev, or 1.0.2), for file
# names, the man page and the web page's footer; PROJECT_VERSION the bare
# X.Y.Z, for what needs numbers. QUILLMAP_DATE, the man page's date, is a
# release's day in NEWS ("## 1.0.2 (2027-01-03)"); between releases it is
# the day of SOURCE_DATE_EPOCH where the packages are made (.ci/package,
# dpkg-buildpackage), else today's.

get_filename_component(quillmap_source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
if(CMAKE_SCRIPT_MODE_FILE)
  # As a script, the two lines are read from CMakeLists.txt itself.
  file(STRINGS "${quillmap_source_dir}/CMakeLists.txt" project_line
       REGEX "^project\\(quillmap VERSION " LIMIT_COUNT 1)
  file(STRINGS "${quillmap_source_dir}/CMakeLists.txt" mark_line
       REGEX "^set\\(QUILLMAP_VERSION_MARK " LIMIT_COUNT 1)
  if(NOT project_line MATCHES "^project\\(quillmap VERSION ([0-9]+\\.[0-9]+\\.[0-9]+)[ )]")
    message(FATAL_ERROR "CMakeLists.txt has no line \"project(quillmap VERSION X.Y.Z ...)\"")
  endif()
  set(PROJECT_VERSION "${CMAKE_MATCH_1}")
  if(NOT mark_line MATCHES "^set\\(QUILLMAP_VERSION_MARK \"([^\"]*)\"\\)$")
    message(FATAL_ERROR "CMakeLists.txt has no line \"set(QUILLMAP_VERSION_MARK \\\"...\\\")\"")
  endif()
  set(QUILLMAP_VERSION_MARK "${CMAKE_MATCH_1}")
endif()
if(NOT PROJECT_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "the project's version is ${PROJECT_VERSION}, not X.Y.Z")
endif()
if(NOT QUILLMAP_VERSION_MARK STREQUAL "" AND NOT QUILLMAP_VERSION_MARK STREQUAL "~dev")
  message(FATAL_ERROR "QUILLMAP_VERSION_MARK is \"${QUILLMAP_VERSION_MARK}\": \"~dev\" between releases, \"\" for one")
endif()
set(QUILLMAP_VERSION "${PROJECT_VERSION}${QUILLMAP_VERSION_MARK}")

if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${QUILLMAP_VERSION}")
  return()
endif()

if(QUILLMAP_VERSION_MARK STREQUAL "")
  set(news "${quillmap_source_dir}/NEWS")
  string(REPLACE "." "\\." number "${PROJECT_VERSION}")
  file(STRINGS "${news}" heading REGEX "^## ${number} \\(" LIMIT_COUNT 1)
  if(NOT heading MATCHES "^## ${number} \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
    message(FATAL_ERROR "NEWS has no dated section \"## ${PROJECT_VERSION} (YYYY-MM-DD)\" for the release")
  endif()
  set(QUILLMAP_DATE "${CMAKE_MATCH_1}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${news}")
else()
  # string(TIMESTAMP) takes SOURCE_DATE_EPOCH where it is set.
  string(TIMESTAMP QUILLMAP_DATE "%Y-%m-%d" UTC)
endif()
